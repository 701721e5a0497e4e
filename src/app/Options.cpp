#include "app/Options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

TOptions Options;

namespace {

bool ParseNumber(const char* text, long min, long max, long& out) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

}  // namespace

const char* UsageText() {
  return "usage: kerblam [--headless] [--host | --join ADDR] [--port N] [--clients N] [--bot SEED]\n"
         "               [--practice N[:LEVEL]] [--rounds N] [--frames N] [--no-pacing] [--trace FILE] [--screenshot N:FILE]...\n";
}

bool ParseOptions(int argc, char** argv, TOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    long n = 0;
    if (std::strcmp(a, "--headless") == 0) {
      o.Headless = true;
    } else if (std::strcmp(a, "--host") == 0) {
      o.Host = true;
    } else if (std::strcmp(a, "--join") == 0) {
      const char* v = value(a);
      if (v == nullptr) return false;
      o.Join = true;
      o.JoinAddress = v;
    } else if (std::strcmp(a, "--port") == 0) {
      const char* v = value(a);
      if (v == nullptr) return false;
      if (!ParseNumber(v, 1, 65535, n)) {
        error = "--port needs a number from 1 to 65535";
        return false;
      }
      o.Port = static_cast<int>(n);
    } else if (std::strcmp(a, "--clients") == 0) {
      const char* v = value(a);
      if (v == nullptr) return false;
      if (!ParseNumber(v, 0, 9, n)) {
        error = "--clients needs a number from 0 to 9";
        return false;
      }
      o.Clients = static_cast<int>(n);
    } else if (std::strcmp(a, "--bot") == 0) {
      const char* v = value(a);
      if (v == nullptr) return false;
      if (!ParseNumber(v, 0, 4294967295L, n)) {
        error = "--bot needs a seed from 0 to 4294967295";
        return false;
      }
      o.Bot = true;
      o.BotSeed = static_cast<uint32_t>(n);
    } else if (std::strcmp(a, "--rounds") == 0) {
      const char* v = value(a);
      if (v == nullptr) return false;
      if (!ParseNumber(v, 1, 1000000, n)) {
        error = "--rounds needs a positive number";
        return false;
      }
      o.Rounds = static_cast<int>(n);
    } else if (std::strcmp(a, "--frames") == 0) {
      const char* v = value(a);
      if (v == nullptr) return false;
      if (!ParseNumber(v, 1, 2000000000L, n)) {
        error = "--frames needs a positive number";
        return false;
      }
      o.Frames = static_cast<uint32_t>(n);
    } else if (std::strcmp(a, "--no-pacing") == 0) {
      o.NoPacing = true;
    } else if (std::strcmp(a, "--trace") == 0) {
      const char* v = value(a);
      if (v == nullptr) return false;
      o.TracePath = v;
    } else if (std::strcmp(a, "--screenshot") == 0) {
      const char* v = value(a);
      if (v == nullptr) return false;
      const char* colon = std::strchr(v, ':');
      if (colon == nullptr || colon[1] == '\0' ||
          !ParseNumber(std::string(v, colon).c_str(), 1, 2000000000L, n)) {
        error = "--screenshot needs N:FILE with a frame number N from 1";
        return false;
      }
      o.Screenshots.push_back({static_cast<uint32_t>(n), colon + 1});
    } else if (std::strcmp(a, "--practice") == 0) {
      const char* v = value(a);
      if (v == nullptr) return false;
      const char* colon = std::strchr(v, ':');
      const std::string count = colon == nullptr ? std::string(v) : std::string(v, colon);
      const std::string level = colon == nullptr ? std::string("normal") : std::string(colon + 1);
      const char* const levels[3] = {"easy", "normal", "hard"};
      int found = -1;
      for (int l = 0; l < 3; ++l) {
        if (level == levels[l]) found = l;
      }
      if (!ParseNumber(count.c_str(), 1, 9, n) || found < 0) {
        error = "--practice needs N[:LEVEL] with N from 1 to 9 and LEVEL easy, normal or hard";
        return false;
      }
      o.Practice = static_cast<int>(n);
      o.PracticeLevel = found;
      o.Host = true;
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      error = "";
      return false;
    } else {
      error = std::string("unknown option ") + a;
      return false;
    }
  }
  if (o.Practice > 0 && o.Join) {
    error = "--practice and --join exclude each other";
    return false;
  }
  if (o.Host && o.Join) {
    error = "--host and --join exclude each other";
    return false;
  }
  return true;
}
