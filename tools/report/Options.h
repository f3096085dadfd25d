// Options: the command line of sbweigh-report, read through one table of
// options (name, argument, what it sets). Failures are argument errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "weights/Status.h"

namespace report {

struct Options {
  int32_t top = 10;         // steps of the plan at most
  int32_t min_weight = 1;   // targets lighter than this are not listed
  bool json = false;        // JSON instead of text for people
  std::string html;         // where the web page goes ("-": standard output, instead of the text); empty: no page
  std::string source_root;  // files are shown relative to it; empty: the current directory
  bool probes = false;      // the probe plan instead of the test plan
  std::string hits;         // not empty: expand the probes fired in this file to coverage info
  bool help = false;
  std::vector<std::string> paths;
};

// Reads argv[1..argc-1]. Options may come in any order, before or after the
// paths; "--name=value" works as "--name value"; "--" ends the options.
Status parse_options(int argc, const char* const* argv, Options& options);

// The usage line, and the help text (usage, then one line per option).
const std::string& usage();
std::string help_text();

}  // namespace report
