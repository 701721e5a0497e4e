// Program entry: initialise the application, create the form, run the message loop.
#include "app/Application.h"

int main(int argc, char** argv) { return RunApplication(argc, argv); }
