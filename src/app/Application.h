// The application object: options, the form, the message loop.
#pragma once

int RunApplication(int argc, char** argv);
