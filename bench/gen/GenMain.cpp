// SPDX-License-Identifier: MIT
// gen_catalog: writes a large, seeded DATANORM 4 or 5 catalog for the benchmarks.
//
//   gen_catalog --version 4|5 --articles N --out DIR [--seed S]
//               [--codepage cp850|win1252|utf8] [--no-prices] [--steps PERMILLE]
//               [--metal PERMILLE]
//
// Options also take the form --name=value. Bad arguments print the usage and exit with 2; a
// folder or file that cannot be written ends the run with exit code 1.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "GenCatalog.h"

namespace {

// Prints the message, when there is one, and the usage to stderr, then ends the process with
// status 2 and never returns, so each failed check in ParseArgs stops there instead of going on
// with a bad value.
[[noreturn]] void Usage(const char* msg) {
  if (msg && *msg) std::fprintf(stderr, "gen_catalog: %s\n", msg);
  std::fprintf(stderr,
               "usage: gen_catalog --version 4|5 --articles N --out DIR [--seed S]\n"
               "                   [--codepage cp850|win1252|utf8] [--no-prices]\n"
               "                   [--steps PERMILLE]   (version 5: articles with 3 Z steps)\n"
               "                   [--metal PERMILLE]   (articles with copper weights)\n");
  std::exit(2);
}

/// False for anything but 1 to 19 decimal digits.
bool ParseU64(const std::string& s, uint64_t& v) {
  // Nineteen digits keep x below 10^19, which fits in uint64_t, so the loop cannot overflow; a
  // 20-digit number is refused rather than wrapped.
  if (s.empty() || s.size() > 19) return false;
  uint64_t x = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    x = x * 10 + uint64_t(c - '0');
  }
  v = x;
  return true;
}

TGenOptions ParseArgs(int argc, char** argv) {
  TGenOptions o;
  bool haveVersion = false, haveArticles = false, haveOut = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string val;
    bool inlineVal = false;
    // Only arguments that start with "--" are split at the first '=': "--seed=7" gives a =
    // "--seed" and val = "7", while "-h" is never split.
    if (a.rfind("--", 0) == 0) {
      const size_t eq = a.find('=');
      if (eq != std::string::npos) {
        val = a.substr(eq + 1);
        a = a.substr(0, eq);
        inlineVal = true;
      }
    }
    // Returns the inline value, or else takes the next argv entry by advancing i, so "--out DIR"
    // uses up two entries; a missing next entry ends in Usage.
    auto value = [&]() -> std::string {
      if (inlineVal) return val;
      if (i + 1 >= argc) Usage(("missing value for " + a).c_str());
      return argv[++i];
    };
    if (a == "--version") {
      const std::string v = value();
      if (v == "4")
        o.Version = 4;
      else if (v == "5")
        o.Version = 5;
      else
        Usage("--version must be 4 or 5");
      haveVersion = true;
    } else if (a == "--articles") {
      uint64_t n = 0;
      // ParseU64 has already refused empty text and non-digits; the bounds then leave 1 to
      // 50000000.
      if (!ParseU64(value(), n) || n < 1 || n > 50000000)
        Usage("--articles must be a number from 1 to 50000000");
      o.Articles = n;
      haveArticles = true;
    } else if (a == "--out") {
      const std::string v = value();
      if (v.empty()) Usage("--out needs a directory");
      o.Out = v;
      haveOut = true;
    } else if (a == "--seed") {
      // Zero is accepted as a seed.
      if (!ParseU64(value(), o.Seed)) Usage("--seed must be a non-negative number");
    } else if (a == "--codepage") {
      const std::string v = value();
      if (v == "cp850")
        o.Codepage = TCodepage::cpDos850;
      else if (v == "win1252")
        o.Codepage = TCodepage::cpWin1252;
      else if (v == "utf8")
        o.Codepage = TCodepage::cpUtf8;
      else
        Usage("--codepage must be cp850, win1252 or utf8");
      // Kept only for the summary line that Run prints.
      o.CodepageName = v;
    } else if (a == "--no-prices") {
      // As a flag it never calls value(), so the next argument is not taken; the inline form
      // "--no-prices=x" is refused here.
      if (inlineVal) Usage("--no-prices takes no value");
      o.Prices = false;
    } else if (a == "--steps") {
      uint64_t permille = 0;
      if (!ParseU64(value(), permille) || permille > 1000)
        Usage("--steps must be a number from 0 to 1000 (per mille of the articles)");
      o.StepsPermille = uint32_t(permille);
    } else if (a == "--metal") {
      uint64_t permille = 0;
      if (!ParseU64(value(), permille) || permille > 1000)
        Usage("--metal must be a number from 0 to 1000 (per mille of the articles)");
      o.MetalPermille = uint32_t(permille);
    } else if (a == "--help" || a == "-h") {
      Usage(nullptr);
    } else {
      // Anything not matched ends here, including a stray value without an option; a repeated
      // option is accepted, and the last one wins.
      Usage(("unknown argument " + std::string(argv[i])).c_str());
    }
  }
  // The required options may come in any order, so they are checked only after the loop.
  if (!haveVersion || !haveArticles || !haveOut)
    Usage("--version, --articles and --out are required");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  // Parsing stays outside the try: its failures end inside Usage with status 2 and never throw.
  const TGenOptions options = ParseArgs(argc, argv);
  try {
    TCatalogGenerator generator(options);
    generator.Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gen_catalog: %s\n", e.what());
    return 1;
  }
  return 0;
}
