// Program-level services of the record layer: stop, run-time errors of
// unchecked statements, pause, the console unit and the command line.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "recio/recio.h"
#include "tests/recio/scratch.h"

namespace {

// Most tests here end the process or replace its standard streams, so they run in the child of a
// death test and report by exit code and by files.
class Program : public Scratch {};

const char kPause[] = "Pause - Please enter a blank line (to continue) or a DOS command.\n";

TEST_F(Program, StopPrintsItsTextAndEndsWithZero) {
  // EXPECT_EXIT looks at standard error alone, so standard output is sent to a file that the
  // parent reads afterwards.
  EXPECT_EXIT(
      {
        stdout_to("out");
        recio::stop();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(bytes("out"), "Stop - Program terminated.\n");

  EXPECT_EXIT(
      {
        stdout_to("out2");
        recio::stop("fin du calcul");
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(bytes("out2"), "fin du calcul\n");
}

TEST_F(Program, StopRunsTheExitHandlers) {
  // Units still connected are closed (an unformatted file gets its end
  // byte) and an unfinished console line is ended before the stop text.
  std::string f = path("bin");
  EXPECT_EXIT(
      {
        stdout_to("out");
        recio::open(3, f, recio::FileStatus::New, recio::Access::Sequential, recio::Form::Unformatted);
        recio::write_unf(3) << 5;
        std::atexit([] { std::fputs("handler\n", stdout); });
        recio::write(recio::CONSOLE, recio::Format("('abc',$)"));
        recio::stop();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(bytes("out"), "abc\nStop - Program terminated.\nhandler\n");
  // The four bytes of the 5, lowest first, stand between two length bytes of 04; 82 is the end
  // byte. The length 8 is given because the text contains nulls.
  EXPECT_EQ(bytes("bin"), std::string("\x4b\x04\x05\x00\x00\x00\x04\x82", 8));
}

TEST_F(Program, ConsoleRecordsKeepProgramOrderAndEndWithLf) {
  EXPECT_EXIT(
      {
        stdout_to("out");
        std::printf("a\n");
        recio::write(recio::CONSOLE) << "b" << 5;
        std::printf("c\n");
        recio::write(recio::CONSOLE) << 1.5f << 2.5;
        recio::write(recio::CONSOLE);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(bytes("out"),
            "a\n b          5\nc\n         1.50000        2.50000000000000\n \n");
}

TEST_F(Program, ConsoleReadTakesStandardInput) {
  put("in", " 3 4.5\r\n7\r\n");
  std::string in = path("in");
  EXPECT_EXIT(
      {
        if (!std::freopen(in.c_str(), "r", stdin)) std::_Exit(3);
        int a = 0;
        int c = 0;
        float b = 0;
        if ((recio::read(recio::CONSOLE) >> a >> b).end() != 0) std::_Exit(4);
        if ((recio::read(recio::CONSOLE) >> c).end() != 0) std::_Exit(5);
        if ((recio::read(recio::CONSOLE) >> c).end() != recio::IO_END) std::_Exit(6);
        std::_Exit(a == 3 && b == 4.5f && c == 7 ? 0 : 7);
      },
      ::testing::ExitedWithCode(0), "");
}

// An unchecked statement that fails: "run-time error " naming the unit and
// file, exit code 1.
TEST_F(Program, UncheckedFailuresEndWithExitCodeOne) {
  put("text", "abc\r\n");
  std::string text = path("text");
  std::string missing = path("missing");
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas capture nothing and get the two paths as arguments.
    void (*run)(const std::string& text, const std::string& missing);
    const char* mentions;  // a part of the message besides its start
  } cases[] = {
      {"unreadable value",
       [](const std::string& t, const std::string&) {
         recio::open(3, t, recio::FileStatus::Old);
         int v;
         // No end() call, so nobody takes the status and the failed conversion of "abc" stops the
         // program.
         recio::read(3) >> v;
       },
       "unit 3"},
      {"end of file",
       [](const std::string& t, const std::string&) {
         recio::open(3, t, recio::FileStatus::Old);
         // Takes the file's one record. The second read meets the end of the file, which ErrorOnly
         // does not hand back, so it stops there.
         recio::read(3).end(recio::Catch::ErrorOnly);
         recio::read(3).end(recio::Catch::ErrorOnly);
       },
       "end of file"},
      {"open of a missing file",
       [](const std::string&, const std::string& m) {
         recio::open(4, m, recio::FileStatus::Old, recio::Access::Sequential, recio::Form::Formatted, 0,
                     recio::OnFail::Stop);
       },
       "missing"},
      {"unit not connected",
       [](const std::string&, const std::string&) { recio::write(9) << 1; }, "unit 9"},
      {"internal field too short",
       [](const std::string&, const std::string&) {
         char b[4];
         // A blank and eleven columns do not fit into four characters.
         recio::write(recio::Internal(b, 4)) << 12345;
       },
       "internal"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          stdout_to("out");
          stderr_to("err");
          c.run(text, missing);
          std::exit(7);
        },
        ::testing::ExitedWithCode(1), "")
        << c.what;
    std::string err = bytes("err");
    EXPECT_EQ(err.rfind("run-time error ", 0), 0u) << c.what << ": " << err;
    EXPECT_NE(err.find(c.mentions), std::string::npos) << c.what << ": " << err;
  }
}

TEST_F(Program, PauseContinuesOnABlankLineOrTheEndOfInput) {
  // An empty line, a line of blanks with CR LF, and no input at all.
  for (const char* input : {"\n", "   \r\n", ""}) {
    put("in", input);
    std::string in = path("in");
    EXPECT_EXIT(
        {
          stdout_to("out");
          if (!std::freopen(in.c_str(), "r", stdin)) std::_Exit(3);
          recio::pause();
          std::printf("after\n");
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(bytes("out"), std::string(kPause) + "after\n") << '"' << input << '"';
  }
}

TEST_F(Program, PauseIgnoresACommandThatDoesNotComeFromATerminal) {
  std::string marker = path("marker");
  // The command would create the marker file, so the absence of that file shows that it was not
  // run.
  put("in", "touch " + marker + "\n");
  std::string in = path("in");
  EXPECT_EXIT(
      {
        stdout_to("out");
        if (!std::freopen(in.c_str(), "r", stdin)) std::_Exit(3);
        recio::pause();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // One prompt: after the ignored command, pause returns and does not ask again.
  EXPECT_EQ(bytes("out"), kPause);
  EXPECT_FALSE(present("marker"));
}

TEST_F(Program, PauseRunsAnOperatorCommandAndAsksAgain) {
  std::string marker = path("marker");
  EXPECT_EXIT(
      {
        stdout_to("out");
        int master;
        int slave;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::_Exit(3);
        std::string typed = "touch " + marker + "\n\n";
        if (write(master, typed.data(), typed.size()) != (ssize_t)typed.size()) std::_Exit(4);
        if (dup2(slave, 0) < 0) std::_Exit(5);
        clearerr(stdin);
        recio::pause();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // The prompt appears twice: before the command and again after it has run.
  EXPECT_EQ(bytes("out"), std::string(kPause) + kPause);
  EXPECT_TRUE(present("marker"));
}

TEST(CommandLine, CountAndBlankPaddedArguments) {
  char prog[] = "parmprep", a1[] = "FINITION", a2[] = "";
  char* argv[] = {prog, a1, a2, nullptr};
  recio::init_args(3, argv);
  // The program name is not counted, though get_arg gives it as number 0.
  EXPECT_EQ(recio::arg_count(), 2);

  char field[10];
  // The result is the argument's full length, even when the field is shorter, so a caller can see
  // that text was cut.
  EXPECT_EQ(recio::get_arg(1, field, 10), 8);
  EXPECT_EQ(std::string(field, 10), "FINITION  ");
  EXPECT_EQ(recio::get_arg(1, field, 4), 8);  // the field holds its first 4 characters
  EXPECT_EQ(std::string(field, 4), "FINI");
  EXPECT_EQ(recio::get_arg(0, field, 10), 8);
  EXPECT_EQ(std::string(field, 10), "parmprep  ");
  // An empty argument gives 0 and a missing one -1; the field is blank in both cases.
  EXPECT_EQ(recio::get_arg(2, field, 10), 0);
  EXPECT_EQ(std::string(field, 10), std::string(10, ' '));
  // Filled with 'x' so that the blanks must come from the failing call itself.
  std::memset(field, 'x', 10);
  EXPECT_EQ(recio::get_arg(3, field, 10), -1);
  EXPECT_EQ(std::string(field, 10), std::string(10, ' '));
  EXPECT_EQ(recio::get_arg(-1, field, 10), -1);

  // Without even a program name the count is 0, not -1.
  recio::init_args(0, nullptr);
  EXPECT_EQ(recio::arg_count(), 0);
}

}  // namespace
