// Interactive mode: the input is standard input of `sbweigh -interactive`,
// command lines with graph and coverage data after `-read_module_graph_info -`
// and `-read_module_coverage_info -`. File names on command lines never reach
// the file system: the harness serves a few files from memory by name and
// refuses every other name. An input that starts with '!' is a command-line
// run instead: its first line (after the '!') is split into the arguments,
// the rest is standard input.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"

namespace {

struct File {
  const char* name;
  const char* text;
};

const File kFiles[] = {
    {"ite.graph",
     "1 2 1\n"
     "classify 10 1 20 1\n4 2 2\n10 1 11 20\n12 5 13 10\n15 5 16 10\n18 1 19 1\n"
     "0 1 0 11 8 11 12 then\n0 2 0 11 8 11 12 else\n1 3\n2 3\n0\n"
     "sum 30 1 40 1\n4 2 2\n30 1 31 15\n32 5 32 30\n34 5 35 20\n38 1 39 1\n"
     "1 2 0 32 5 32 30 loop\n1 3 0 32 5 32 30 done\n0 1\n2 1\n0\n"},
    {"ite.cov", "1 2\n4 2\n1 1 0 1\n1 0\n4 2\n1 1 0 1\n0 1\n"},
    {"loop.graph", "2 3 0\n3 1 2 1 1 0 0 1 1 2 0\n5 2 3 0 1 0 0 2 1 1 3 2 4 1 4 1 3\n1 0 0 0\n"},
};

// Answers go to /dev/null: a few bytes of input can ask for the same large
// dump on every line, and an in-memory stream would hold all of it.
int null_output() {
  static int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Each line may dump every module again: keep the modules small.
  if (!fuzz::within_budget(text, 20000)) return 0;

  std::vector<std::string> words{"sbweigh"};
  if (!text.empty() && text[0] == '!') {
    size_t end = text.find('\n');
    std::string line(text.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::vector<char*> table(static_cast<size_t>(count_words(line.c_str())) + 1);
    int count = split_into_words(line.c_str(), table.data());
    for (int i = 0; i < count; ++i) words.emplace_back(table[i]);
    free_words(count, table.data());
  } else {
    words.emplace_back("-interactive");
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  InputSource standard_input(text, "standard input");
  OutStream out(null_output());
  OutStream err;
  Tool tool(standard_input, out, err);
  tool.set_attribute_limit(fuzz::kAttributeLimit);
  tool.set_file_opener([](const std::string& name) -> std::unique_ptr<InputSource> {
    for (const File& file : kFiles) {
      if (name == file.name) return std::make_unique<InputSource>(std::string_view(file.text), name);
    }
    return nullptr;
  });
  int status = tool.run(static_cast<int>(words.size()), argv.data());
  fuzz::check_run(status, err.str());
  return 0;
}
