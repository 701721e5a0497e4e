// Command-line options for tests, benchmarks and bots. None of them changes the rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TScreenshotRequest {
  uint32_t Frame;
  std::string Path;
};

struct TOptions {
  bool Headless = false;
  bool Host = false;
  std::string JoinAddress;  // empty: not joining
  bool Join = false;
  int Port = 8931;
  int Clients = 0;          // host: first round choice only once this many clients are ready
  bool Bot = false;
  uint32_t BotSeed = 0;
  int Rounds = 0;           // 0: no limit
  uint32_t Frames = 0;      // 0: no limit
  bool NoPacing = false;
  std::string TracePath;
  std::vector<TScreenshotRequest> Screenshots;
  int Practice = 0;         // host with this many computer players (1..9); 0: none
  int PracticeLevel = 1;    // 0 easy, 1 normal, 2 hard
};

// Parses argv; on a bad option returns false with a one-line message in `error`.
bool ParseOptions(int argc, char** argv, TOptions& options, std::string& error);
const char* UsageText();

extern TOptions Options;
