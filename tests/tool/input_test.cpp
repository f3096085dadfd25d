// The input tokenizer where its buffer ends: a token, a number, a line end or
// a command line cut between two reads, at every place (the reads come from a
// packet socket, so that each read returns exactly one of the pieces the test
// wrote; the same text read from memory gives the expected answers), and
// tokens longer than the buffer.
#include "weights/Input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/Files.h"

namespace {

// What a reader takes from a source: every token as a number when it is one,
// the rest as words; command lines where the script says "L".
std::vector<std::string> take(InputSource& in, const std::string& script) {
  std::vector<std::string> seen;
  for (char step : script) {
    std::string what;
    if (step == 'L') {
      char line[16];
      if (in.read_line(line, sizeof line)) {
        what.append("line<").append(line).append(">");
      } else {
        what.append("no line");
      }
    } else if (step == 'N') {
      int32_t value = 0;
      InputSource::NumberResult result = in.next_integer(value);
      if (result == InputSource::NumberResult::Ok) {
        what.append("n").append(std::to_string(value));
      } else {
        what.append("problem ").append(describe_number_problem(result, in));
      }
    } else {
      std::string_view token;
      if (in.next_token(token)) {
        what.append("w").append(token);
      } else {
        what.append("end");
      }
    }
    what.append(" @").append(in.location());
    seen.push_back(what);
  }
  return seen;
}

// `text` delivered in the given pieces (a writer thread sends them while the
// reader takes them): one read each on a packet socket, which suits pieces
// smaller than the reader's free buffer (a packet socket drops what a read
// has no room for); as a stream for larger ones.
std::vector<std::string> take_in_pieces(const std::vector<std::string>& pieces, const std::string& script,
                                        int type = SOCK_SEQPACKET) {
  int fds[2];
  EXPECT_EQ(socketpair(AF_UNIX, type, 0, fds), 0);
  std::thread writer([&pieces, fd = fds[1]] {
    for (const std::string& piece : pieces) {
      if (piece.empty()) continue;
      if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
    }
    close(fd);
  });
  std::vector<std::string> seen;
  {
    InputSource in(fds[0], "in", true);
    seen = take(in, script);
    // The rest, so that the writer never waits for a reader that left.
    std::string_view token;
    while (in.next_token(token)) {
    }
  }
  writer.join();
  return seen;
}

struct Case {
  const char* name;
  std::string text;
  std::string script;  // N: a number, W: a word, L: a command line
};

TEST(InputAtBufferBoundaries, EveryCutGivesTheSameAnswers) {
  const Case cases[] = {
      {"numbers and signs", "12 -345\t+6\n2147483647 -2147483648", "NNNNNN"},
      {"out of range and not numbers", "2147483648 12x -", "NNNN"},
      {"words across lines", "alpha\n\nbeta\r\ngamma", "WWWW"},
      {"command lines then data", "-a -b\n1 2\nrest of line\nlast", "LNNLL"},
      {"a long line is cut", "0123456789abcdefghij\nx", "LLLL"},
      {"data then the rest of its line", "7 8 -c d\n-e\n", "NNLLL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputSource whole(c.text, "in");
    const std::vector<std::string> expected = take(whole, c.script);
    ASSERT_EQ(take_in_pieces({c.text}, c.script), expected);
    for (size_t cut = 1; cut < c.text.size(); ++cut) {
      ASSERT_EQ(take_in_pieces({c.text.substr(0, cut), c.text.substr(cut)}, c.script), expected) << "cut at " << cut;
    }
    std::vector<std::string> bytes;
    for (char ch : c.text) bytes.emplace_back(1, ch);
    ASSERT_EQ(take_in_pieces(bytes, c.script), expected) << "a byte a read";
  }
}

TEST(InputAtBufferBoundaries, TokensLongerThanTheBuffer) {
  // Past the reader's first buffer (64 KiB): the buffer grows for the token.
  const std::string word(200000, 'w');
  const std::string text = "1 " + word + " 2\n" + std::string(70000, '9') + " 3";
  std::vector<std::string> pieces;
  for (size_t at = 0; at < text.size(); at += 50000) pieces.push_back(text.substr(at, 50000));
  std::vector<std::string> seen = take_in_pieces(pieces, "NWNNN", SOCK_STREAM);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], "n1 @in:1");
  EXPECT_TRUE(seen[1] == "w" + word + " @in:1") << "the long word, " << seen[1].size() << " characters";
  EXPECT_EQ(seen[2], "n2 @in:1");
  EXPECT_EQ(seen[3].rfind("problem ", 0), 0u) << seen[3].substr(0, 80);
  EXPECT_EQ(seen[4], "n3 @in:2");
}

// What the input can still hold bounds how much room a reader takes for
// the counts it announces: it must never be less than what really comes.
TEST(InputBytesLeft, RegularFilesAndMemoryKnowThePipeDoesNot) {
  namespace fs = std::filesystem;
  // Past the first buffer, so that the count survives the buffer's moves.
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "12345 ";
  const size_t size = text.size();
  auto after = [&](InputSource& in, int numbers) {
    int32_t value = 0;
    for (int i = 0; i < numbers; ++i) EXPECT_EQ(in.next_integer(value), InputSource::NumberResult::Ok);
    return in.bytes_left_at_most();
  };

  InputSource memory(text, "memory");
  EXPECT_EQ(memory.bytes_left_at_most(), static_cast<int64_t>(size));
  EXPECT_EQ(after(memory, 30000), static_cast<int64_t>(size - 30000 * 6 + 1));

  const fs::path dir = files::fresh_test_dir(fs::temp_directory_path(), "input-left");
  files::write_text(dir / "numbers", text);
  std::unique_ptr<InputSource> file = InputSource::open_file((dir / "numbers").string());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->bytes_left_at_most(), static_cast<int64_t>(size));
  EXPECT_EQ(after(*file, 30000), static_cast<int64_t>(size - 30000 * 6 + 1));

  // A descriptor handed over part-way through its file: from there on.
  const int fd = ::open((dir / "numbers").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 600, SEEK_SET), 600);
  InputSource handed(fd, "handed", true);
  EXPECT_EQ(handed.bytes_left_at_most(), static_cast<int64_t>(size - 600));

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  InputSource pipe(ends[0], "pipe", true);
  ::close(ends[1]);
  EXPECT_EQ(pipe.bytes_left_at_most(), -1);
  fs::remove_all(dir);
}

}  // namespace
