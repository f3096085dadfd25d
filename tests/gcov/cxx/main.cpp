// Pushes the command line's words on stacks of ints and of strings; too many
// words overflow the stack, a word "pop" pops one, which fails on an empty
// stack. Run as: cxx 3 pop pop pop 9 1 5 2
#include <cstdio>
#include <cstdlib>
#include <string>

#include "stack.h"

static int apply(Stack<int> &numbers, Stack<std::string> &words, const std::string &word) {
  try {
    if (word == "pop") return numbers.pop();  // @pop
    words.push(word);                         // @push
    numbers.push(std::atoi(word.c_str()));
    return 0;
  } catch (const std::out_of_range &e) {
    std::printf("%s\n", e.what());
    return -1;
  } catch (const std::length_error &) {
    return -2;
  }
}

int main(int argc, char **argv) {
  Stack<int> numbers;
  Stack<std::string> words;
  std::vector<int> results;
  for (int i = 1; i < argc; ++i) results.push_back(apply(numbers, words, argv[i]));
  std::vector<double> halves;
  for (int r : results) halves.push_back(r / 2.0);
  std::printf("%d %g\n", largest(results), largest(halves));
  return numbers.empty() ? 1 : 0;
}
