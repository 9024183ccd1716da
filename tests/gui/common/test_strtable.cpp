// String, path, file and directory routines of the windowed programs.
#include "gui/common/strtable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/dirfuns.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

using tvrtest::read_file;
using tvrtest::write_file;

// Calls the routines with fixed inputs and compares return values, text and the state left on disk
// with literals. Text results pass through str, which copies them at once and turns a null pointer
// into "<absent>", so null and empty text stay distinct and a later call cannot alter a saved
// result. Tests that need scratch files use the Dir fixture and its temporary directory. The
// current directory and the rename function behind FileMove belong to the whole process, so the
// tests that change them put them back.
std::string str(const char* text) { return text ? std::string(text) : std::string("<absent>"); }

// SubString takes two inclusive indexes in either order, with -1 for the last character: 1 and -1
// on "abc" give "bc". An index past the end gives null, not a shortened piece. UpToChar and
// FromChar keep the separator, BeforeChar and AfterChar drop it, and a result with no characters
// left is null too.
TEST(Strings, SubStringAndTheRoutinesBuiltOnIt) {
  // {what, result, expected}; each result is copied before the next call (shared buffer).
  const std::string cases[][3] = {
      {"either order", str(SubString("abc", 2, 0)), "abc"},
      {"-1 is the end", str(SubString("abc", 1, -1)), "bc"},
      {"one character", str(SubString("abc", 1, 1)), "b"},
      {"beyond the end", str(SubString("abc", 0, 3)), "<absent>"},
      {"below -1", str(SubString("abc", -2, 1)), "<absent>"},
      {"empty text", str(SubString("", 0, -1)), "<absent>"},
      {"absent text", str(SubString(nullptr, 0, -1)), "<absent>"},
      {"up to the second comma", str(UpToChar("a,b,c", ',', 2)), "a,b,"},
      {"from the last comma", str(FromChar("a,b,c", ',', 0)), ",c"},
      {"before the first comma", str(BeforeChar("a,b,c", ',', 1)), "a"},
      {"before a first character", str(BeforeChar(",b", ',', 1)), "<absent>"},
      {"after the last comma", str(AfterChar("a,b,c", ',', -1)), "c"},
      {"after a last character", str(AfterChar("ab,", ',', 1)), "<absent>"},
      {"no such occurrence", str(UpToChar("a,b,c", ',', 3)), "<absent>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c[1], c[2]) << c[0];
}

// Occurrences count from 1 but positions from 0: the commas of "a,b,c" stand at 1 and 3, so
// occurrence 2 gives 3. Position 0 is a valid index, which is why a failed search gives -1.
TEST(Strings, CharPosition) {
  EXPECT_EQ(CharPosition("a,b,c", ',', 2), 3);
  EXPECT_EQ(CharPosition("a,b,c", ',', 0), 3);  // the last
  EXPECT_EQ(CharPosition("a,b,c", ',', 1), 1);
  EXPECT_EQ(CharPosition("a,b,c", ',', 3), -1);
  EXPECT_EQ(CharPosition("abc", ';', 1), -1);
  EXPECT_EQ(CharPosition(nullptr, ',', 1), -1);
}

TEST(Strings, ReplaceAll) {
  struct Case {
    const char* source;
    const char* pattern;
    const char* replacement;
    const char* want;
  };
  // In "aaaa" the match at 0 becomes "b" and the search goes on at 2, giving "bb". A null
  // replacement acts as empty text, so "abcabc" without its "b" is "acac".
  const Case cases[] = {
      {"no match here", "xyz", "-", "no match here"},
      {"a\\nb\\n", "\\n", "\n", "a\nb\n"},
      {"aaaa", "aa", "b", "bb"},          // left to right, not overlapping
      {"aaa", "a", "aa", "aaaaaa"},       // the replacement is not searched again
      {"abc", "", "x", "abc"},            // an empty pattern copies the source
      {"abc", nullptr, "x", "abc"},
      {"abcabc", "b", nullptr, "acac"},
  };
  for (const Case& c : cases) {
    // The target starts with text in it, so a result appended to the old content would fail the
    // comparison.
    std::string target = "old content";
    EXPECT_EQ(ReplaceAll(target, c.source, c.pattern, c.replacement), c.want) << c.source;
  }
  std::string target = "old";
  EXPECT_EQ(ReplaceAll(target, nullptr, "a", "b"), "");
  // A long text is not cut.
  std::string big(5000, 'x');
  EXPECT_EQ(ReplaceAll(target, big.c_str(), "x", "yy").size(), 10000u);
}

TEST(Strings, CharactersCaseAndValues) {
  EXPECT_EQ(LastChar("abc"), 'c');
  EXPECT_EQ(LastChar(""), 0);
  EXPECT_EQ(LastChar(nullptr), 0);
  // SetLastChar writes in place, so it needs a writable array and not a literal. Storing 0
  // shortens the text by one character, as "ab/" becoming "ab" shows.
  char text[] = "abc";
  EXPECT_EQ(SetLastChar(text, '/'), '/');
  EXPECT_STREQ(text, "ab/");
  SetLastChar(text, 0);
  EXPECT_STREQ(text, "ab");
  char empty[] = "";
  // Empty text has no last character to replace: the character is still returned, but nothing is
  // stored. Null gives 0 instead.
  EXPECT_EQ(SetLastChar(empty, 'x'), 'x');
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(SetLastChar(nullptr, 'x'), 0);

  char mixed[] = "ab1Cz-";
  EXPECT_STREQ(ToUpper(mixed), "AB1CZ-");
  EXPECT_EQ(CompareNoCase("Zone", "zONE"), 0);
  // Case is folded before ordering, so 'c' against 'd' decides. A plain byte comparison would stop
  // at 'a' (97) against 'A' (65) and give a positive result.
  EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
  const char* hay = "Select the WorkZone";
  EXPECT_EQ(FindNoCase(hay, "workzone"), hay + 11);
  EXPECT_EQ(FindNoCase(hay, "zones"), nullptr);

  EXPECT_EQ(str(ValueOf("key =  value")), "value");
  EXPECT_EQ(str(ValueOf("key: value")), "value");
  // Taking the first separator in the text would give "b = c" here; '=' is preferred even when a
  // ':' stands before it.
  EXPECT_EQ(str(ValueOf("a:b = c")), "c");  // '=' comes first
  EXPECT_EQ(str(ValueOf("key value")), "<absent>");
  EXPECT_EQ(str(ValueOf(nullptr)), "<absent>");

  EXPECT_TRUE(IsDigits("0123"));
  // Empty text passes because no character breaks the rule, so a caller that needs a number must
  // check for emptiness separately.
  EXPECT_TRUE(IsDigits(""));
  EXPECT_FALSE(IsDigits("12a"));
  EXPECT_FALSE(IsDigits(nullptr));
  EXPECT_TRUE(IsHexDigits("09afAF"));
  EXPECT_FALSE(IsHexDigits("0x1"));
  EXPECT_FALSE(IsHexDigits(nullptr));

  char buf[4];
  // The filler shows that the last byte is really written: a size of 4 leaves room for three
  // characters and the terminator. The comparison below takes all 4 bytes, terminator included.
  std::memset(buf, 'z', sizeof buf);
  CopyBounded(buf, "abcdef", sizeof buf);
  EXPECT_EQ(std::string(buf, 4), std::string("abc\0", 4));
}

TEST(Files, ErrnoToCode) {
  // Several errors share a code, and 0, 99, ENOSYS and EXDEV all give 23. ENOSPC gives 3, the
  // value WriteLine returns below for a full device. EEXIST gives 5, although MakeDirectory
  // answers 13 for a directory that exists.
  const std::pair<int, int> table[] = {
      {0, 23},       {99, 23},     {EPERM, 4},   {ENOENT, 5},  {EACCES, 18}, {EEXIST, 5},
      {ENODEV, 17},  {ENOTDIR, 12}, {EISDIR, 12}, {ENFILE, 3},  {EMFILE, 3},  {EFBIG, 3},
      {ENOSPC, 3},   {ENAMETOOLONG, 5}, {ENOSYS, 23}, {EXDEV, 23},
  };
  for (const auto& [err, code] : table) EXPECT_EQ(ErrnoToCode(err), code) << "errno " << err;
}

TEST(Paths, SplitAndJoin) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  };
  // The directory runs through the last '/', and the extension starts at the last '.' after it. So
  // the dot in "/a.b/" is ignored, and "file.tar.gz" splits into "file.tar" and ".gz".
  const Case cases[] = {
      {"/a.b/file", "/a.b/", "file", ""},
      {"file.tar.gz", "", "file.tar", ".gz"},
      {"/data/zone1/", "/data/zone1/", "", ""},
      {"c:file.txt", "", "c:file", ".txt"},  // ':' is an ordinary character
      {"/", "/", "", ""},
  };
  for (const Case& c : cases) {
    PathParts p;
    p.path = c.path;
    ASSERT_EQ(SplitPath(p), 0) << c.path;
    EXPECT_EQ(p.drive, "") << c.path;
    EXPECT_EQ(p.directory, c.directory) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.extension, c.extension) << c.path;
    // With the path cleared, JoinPath can only rebuild it from the parts, which proves that the
    // split lost nothing.
    p.path.clear();
    JoinPath(p);
    EXPECT_EQ(p.path, c.path);
  }
  // Only what the system refuses is refused: long parts that used to
  // overflow fixed fields are fine.
  PathParts long_dir;
  long_dir.path = "/" + std::string(600, 'd') + "/" + std::string(100, 'n') + "." + std::string(40, 'e');
  EXPECT_EQ(SplitPath(long_dir), 0);
  // The extension includes its dot: 1 + 40 characters.
  EXPECT_EQ(long_dir.extension.size(), 41u);
  PathParts long_name;
  long_name.path = "/tmp/" + std::string(NAME_MAX + 1, 'n');
  EXPECT_EQ(SplitPath(long_name), 5);
  PathParts long_path;
  long_path.path = std::string(PATH_MAX, 'p');
  long_path.path[0] = '/';
  // A slash at every hundredth position keeps each component at 99 characters or fewer, below
  // NAME_MAX. Only the total length is then too great, since PATH_MAX also counts the terminator,
  // and the code is 12 instead of the 5 for a long name.
  for (size_t i = 100; i < long_path.path.size(); i += 100) long_path.path[i] = '/';
  EXPECT_EQ(SplitPath(long_path), 12);
}

TEST(Paths, PathPartAndTildeName) {
  EXPECT_EQ(str(PathPart("/data/zone1/", 1)), "/data/zone1/");
  EXPECT_EQ(str(PathPart("/data/zone1", 1)), "/data/");
  // Selectors 1 and 2 both give the directory, 3 the name with its extension, 4 and 5 the two
  // halves of that name. Other values give empty text, not null.
  const std::pair<int, const char*> parts[] = {
      {0, ""}, {1, "/w/"}, {2, "/w/"}, {3, "f.txt"}, {4, "f"}, {5, ".txt"}, {6, ""}, {-1, ""}};
  for (const auto& [sel, want] : parts) EXPECT_EQ(str(PathPart("/w/f.txt", sel)), want) << sel;
  EXPECT_EQ(str(PathPart(nullptr, 1)), "");

  // The dot of the extension becomes '~'; without an extension a '~' is appended. A dot in a
  // directory name does not count, so "/a.b/file" only gains the suffix.
  EXPECT_EQ(str(TildeName("/w/outil3.par")), "/w/outil3~par");
  EXPECT_EQ(str(TildeName("/w/readme")), "/w/readme~");
  EXPECT_EQ(str(TildeName("/a.b/file")), "/a.b/file~");
}

class Dir : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body, so no test builds paths from an
  // empty directory name.
  void SetUp() override { ASSERT_FALSE(tmp_.path().empty()); }
  std::string path(const std::string& name) const { return tmp_.file(name); }
  tvrtest::TempDir tmp_{"tvr-strtable"};
};

TEST_F(Dir, ReadLineAndWrites) {
  const std::string f = path("lines.txt");
  std::FILE* out = OpenFile(f.c_str(), "w");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(WriteString(out, "abc  \t"), 0);
  EXPECT_EQ(WriteNewline(out), 0);
  EXPECT_EQ(WriteLine(out, std::string(3000, 'x').c_str()), 0);
  EXPECT_EQ(WriteLine(out, "last\r"), 0);
  EXPECT_EQ(WriteString(out, nullptr), 23);
  std::fclose(out);
  EXPECT_EQ(WriteLine(nullptr, "x"), 5);
  EXPECT_EQ(WriteNewline(nullptr), 5);

  std::FILE* in = OpenFile(f.c_str(), "r");
  ASSERT_NE(in, nullptr);
  // Trailing blanks and tabs are stripped along with the line end, and so is the '\r' of "last".
  EXPECT_EQ(str(ReadLine(in)), "abc");
  EXPECT_EQ(str(ReadLine(in)), std::string(3000, 'x'));  // not cut at 1023
  EXPECT_EQ(str(ReadLine(in)), "last");
  EXPECT_EQ(str(ReadLine(in)), "");
  std::fclose(in);
  EXPECT_EQ(str(ReadLine(nullptr)), "");

  // A write that fails reaches the code.
  std::FILE* full = OpenFile("/dev/full", "w");
  if (full) {
    // Without a buffer the failure occurs inside WriteLine itself. With one, the bytes could wait
    // until fclose and the call would report success.
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(WriteLine(full, "abc"), 3);
    std::fclose(full);
  }
}

TEST_F(Dir, IsFileAndIsDirectory) {
  write_file(path("f"), "x");
  // These answers are codes, not truth values: 0 means yes and 23 means no, so the result must not
  // be used directly as a condition.
  EXPECT_EQ(IsFile(path("f").c_str()), 0);
  EXPECT_EQ(IsFile(tmp_.path().c_str()), 23);
  EXPECT_EQ(IsFile(path("missing").c_str()), 23);
  EXPECT_EQ(IsFile(nullptr), 23);
  EXPECT_EQ(IsDirectory("/tmp/"), 0);
  EXPECT_EQ(IsDirectory("/"), 0);
  EXPECT_EQ(IsDirectory(path("f").c_str()), 23);
  EXPECT_EQ(IsDirectory(""), 23);
  EXPECT_EQ(IsDirectory(nullptr), 23);
}

TEST_F(Dir, MakeEmptyAndDeleteDirectories) {
  const std::string d = path("sub");
  EXPECT_EQ(CanCreateDirectory((d + "/").c_str()), 0);
  EXPECT_FALSE(fs::exists(d));  // made and removed again
  EXPECT_EQ(MakeDirectory((d + "/").c_str()), 0);
  EXPECT_EQ(MakeDirectory(d.c_str()), 13);
  EXPECT_EQ(MakeDirectory(""), 23);
  // There are three answers: 0 for empty, 1 for not empty and 23 for a directory that cannot be
  // examined. A nonzero result alone does not prove that there are entries.
  EXPECT_EQ(DirectoryNotEmpty(d.c_str()), 0);
  EXPECT_EQ(DirectoryNotEmpty(path("missing").c_str()), 23);
  write_file(d + "/README", "r");
  write_file(d + "/a.txt", "a");
  EXPECT_EQ(DirectoryNotEmpty((d + "/").c_str()), 1);
  // "*.*" takes names without a dot too.
  EXPECT_EQ(DeleteDirectory((d + "/").c_str()), 0);
  EXPECT_FALSE(fs::exists(d));
  EXPECT_EQ(DeleteDirectory(d.c_str()), 23);
}

TEST_F(Dir, FileDeleteRemovesFilesOnly) {
  const std::string d = path("dir");
  fs::create_directories(d + "/keep");
  write_file(d + "/a.txt", "a");
  write_file(d + "/b", "b");
  write_file(d + "/keep/inner", "i");
  EXPECT_EQ(FileDelete((d + "/*").c_str()), 0);
  EXPECT_TRUE(fs::is_directory(d + "/keep"));
  EXPECT_TRUE(fs::exists(d + "/keep/inner"));
  EXPECT_FALSE(fs::exists(d + "/a.txt"));
  EXPECT_FALSE(fs::exists(d + "/b"));
  // A plain name: a directory is never removed; a missing file is no error.
  EXPECT_EQ(FileDelete((d + "/keep").c_str()), 0);
  EXPECT_TRUE(fs::is_directory(d + "/keep"));
  EXPECT_EQ(FileDelete((d + "/missing").c_str()), 0);
  // A subdirectory left inside makes DeleteDirectory fail at its end.
  EXPECT_NE(DeleteDirectory(d.c_str()), 0);
  EXPECT_TRUE(fs::is_directory(d));
}

TEST_F(Dir, ChangeModeAndDirectories) {
  write_file(path("m"), "x");
  EXPECT_EQ(ChangeMode(path("m").c_str(), 0640), 0);
  // The mask drops the set-id and sticky bits, leaving the nine permission bits that 0640
  // describes.
  EXPECT_EQ(fs::status(path("m")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(ChangeMode(path("missing").c_str(), 0640), 5);

  // The two extra bytes leave room for the slash that CurrentDirectory adds.
  char before[PATH_MAX + 2];
  CurrentDirectory(before, sizeof before);
  ASSERT_EQ(LastChar(before), '/');
  EXPECT_EQ(ChangeDirectory((tmp_.path() + "/").c_str()), 0);
  char here[PATH_MAX + 2];
  // The system reports the working directory with symbolic links resolved, so the expected path
  // must be made canonical too.
  EXPECT_EQ(std::string(CurrentDirectory(here, sizeof here)),
            fs::canonical(tmp_.path()).string() + "/");
  char tiny[4];
  // A path that does not fit gives empty text, never a cut path that might name another directory.
  EXPECT_STREQ(CurrentDirectory(tiny, sizeof tiny), "");
  EXPECT_EQ(ChangeDirectory(path("missing").c_str()), 5);
  EXPECT_EQ(ChangeDirectory(nullptr), 23);
  ASSERT_EQ(ChangeDirectory(before), 0);
}

TEST_F(Dir, FileCopyAndCopyRange) {
  std::string bytes;
  // Steps of 7 modulo 256 reach every byte value, including 0 and newline, so a copy that treated
  // the data as text would be noticed.
  for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>(i * 7));
  write_file(path("src"), bytes);
  EXPECT_EQ(FileCopy(path("src").c_str(), path("dst").c_str()), 0);
  EXPECT_EQ(read_file(path("dst")), bytes);
  // Code 15 stands for trouble with the source, a directory included, and 16 for trouble with the
  // target.
  EXPECT_EQ(FileCopy(path("missing").c_str(), path("dst").c_str()), 15);
  EXPECT_EQ(FileCopy(tmp_.path().c_str(), path("dst").c_str()), 15);
  EXPECT_EQ(FileCopy(path("src").c_str(), path("no/dir/dst").c_str()), 16);
  // Onto itself (also through another name): refused, the source kept.
  EXPECT_EQ(FileCopy(path("src").c_str(), (tmp_.path() + "/./src").c_str()), 16);
  EXPECT_EQ(read_file(path("src")), bytes);
  // Every write and the close are checked: a device that refuses writes.
  EXPECT_EQ(FileCopy(path("src").c_str(), "/dev/full"), 16);

  std::FILE* in = std::fopen(path("src").c_str(), "rb");
  std::FILE* out = std::fopen(path("part").c_str(), "wb");
  ASSERT_TRUE(in && out);
  // Both offsets are inclusive and count from the start of the file: 10 to 4009 is 4000 bytes. The
  // next call appends 4990 to the end, 10 more. Unlike SubString, a reversed range is refused.
  EXPECT_EQ(CopyRange(in, out, 10, 4009), 0);
  EXPECT_EQ(CopyRange(in, out, 4990, -1), 0);
  EXPECT_EQ(CopyRange(in, out, 5, 4), 23);
  EXPECT_EQ(CopyRange(nullptr, out, 0, -1), 15);
  EXPECT_EQ(CopyRange(in, nullptr, 0, -1), 16);
  // Closing flushes the buffered bytes; reading the file before that could find it incomplete.
  std::fclose(out);
  EXPECT_EQ(read_file(path("part")), bytes.substr(10, 4000) + bytes.substr(4990));
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full) {
    EXPECT_EQ(CopyRange(in, full, 0, -1), 16);
    std::fclose(full);
  }
  std::fclose(in);
}

// The seam's rename refuses as between two file systems.
int cross_device_rename(const char*, const char*) {
  // Fails the way rename() does, with -1 and the reason in errno.
  errno = EXDEV;
  return -1;
}

TEST_F(Dir, FileMove) {
  write_file(path("a"), "first");
  EXPECT_EQ(FileMove(path("a").c_str(), path("b").c_str()), 0);
  EXPECT_EQ(read_file(path("b")), "first");
  EXPECT_FALSE(fs::exists(path("a")));
  EXPECT_EQ(FileMove(path("missing").c_str(), path("c").c_str()), 16);

  // /dev lies on another device and refuses every write: the copy fails and
  // the old file is kept (the device stays, of course).
  EXPECT_EQ(FileMove(path("b").c_str(), "/dev/full"), 16);
  EXPECT_EQ(read_file(path("b")), "first");
  struct stat st;
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // Across file systems: copied, then the old file deleted.
  strtable_rename_fn old = strtable_set_rename(cross_device_rename);
  EXPECT_EQ(FileMove(path("b").c_str(), path("c").c_str()), 0);
  EXPECT_EQ(read_file(path("c")), "first");
  EXPECT_FALSE(fs::exists(path("b")));
  // A copy that cannot be made keeps the old file and leaves no partial one.
  EXPECT_EQ(FileMove(path("c").c_str(), path("no/dir/d").c_str()), 16);
  EXPECT_EQ(read_file(path("c")), "first");
  // The checks since the switch are non-fatal, so a failed one still reaches this line and later
  // tests get the former function back.
  strtable_set_rename(old);
}

}  // namespace
