#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "ini_file.h"
#include "test_support.h"

namespace zentaline {
namespace {

using test::TempDir;
using test::WriteBytes;

constexpr char kDefault[] = "<default>";

// A hand-written file with every kind of line a user or a Windows program leaves behind.
constexpr char kUntidy[] =
    "; settings written by hand\n"
    "top=before any header\n"
    "[  Sec One  ]\n"
    "  key1  =  value one  \n"
    "\ttabbed\t=\ttab value\t\n"
    "inner=a  b\n"
    "[MiXeD]\n"
    "KeY=mixed\n"
    "[Quotes]\n"
    "note=use [D] for doubles\n"
    "dq=\"hello world\"\n"
    "sq=' padded '\n"
    "spaced=  \"x\"  \n"
    "mismatch=\"abc'\n"
    "open=\"abc\n"
    "close=abc\"\n"
    "middle=a\"b\"c\n"
    "two=\"a\" \"b\"\n"
    "emptyquotes=\"\"\n"
    "lone=\"\n"
    "[Misc]\n"
    "inline=real ; not\n"
    ";semi=semi\n"
    "  ; indented=comment\n"
    "#hash=hash\n"
    "//slashes=slashes\n"
    "noequals\n"
    "=empty key\n"
    "split=a=b=c\n"
    "dup=first\n"
    "dup=second\n"
    "empty=\n"
    "spaces=   \n"
    "\n"
    "   \n"
    "[D]\n"
    "one=1\n"
    "[D]\n"
    "one=2\n"
    "onlysecond=2\n"
    "[After] junk\n"
    "a=after\n"
    "[A[B]\n"
    "b=ab\n"
    "[Sp ace]x]\n"
    "c=spx\n"
    "  [Indented]\n"
    "d=indented\n"
    "[NoClose\n"
    "e=still in Indented\n"
    "[]\n"
    "f=second empty-named section\n"
    "[window0]\n"
    "FontSize=20\n"
    "[\xC3\x84pfel]\n"
    "k=umlaut\n";

TEST(ini_file_read, follows_the_profile_file_rules) {
  TempDir dir;
  WriteBytes(dir.File("zentaline.ini"), kUntidy);
  const IniFile ini(dir.File("zentaline.ini"));
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      // Blanks around names and values go; the names looked up are trimmed too.
      {"Sec One", "key1", "value one"},
      {"  Sec One ", " key1\t", "value one"},
      {"Sec One", "tabbed", "tab value"},
      {"Sec  One", "key1", kDefault},  // inner blanks count
      {"Sec One", "inner", "a  b"},
      // ASCII case does not matter; bytes from 0x80 up must match exactly.
      {"mixed", "KEY", "mixed"},
      {"WINDOW0", "fontsize", "20"},
      {"\xC3\x84PFEL", "K", "umlaut"},
      {"\xC3\xA4pfel", "k", kDefault},
      // One pair of matching enclosing quotes is removed, nothing else.
      {"Quotes", "dq", "hello world"},
      {"Quotes", "note", "use [D] for doubles"},  // a '[' inside a line starts nothing
      {"Quotes", "sq", " padded "},
      {"Quotes", "spaced", "x"},
      {"Quotes", "mismatch", "\"abc'"},
      {"Quotes", "open", "\"abc"},
      {"Quotes", "close", "abc\""},
      {"Quotes", "middle", "a\"b\"c"},
      {"Quotes", "two", "a\" \"b"},
      {"Quotes", "emptyquotes", ""},
      {"Quotes", "lone", "\""},
      // No inline comments; ';' lines are comments; '#' and '//' lines are entries.
      {"Misc", "inline", "real ; not"},
      {"Misc", ";semi", kDefault},
      {"Misc", "semi", kDefault},
      {"Misc", "; indented", kDefault},
      {"Misc", "#hash", "hash"},
      {"Misc", "//slashes", "slashes"},
      // A line without '=' is no entry; the empty key is one; split at the first '='.
      {"Misc", "noequals", kDefault},
      {"Misc", "", "empty key"},
      {"Misc", "split", "a=b=c"},
      // The first of duplicate keys wins; an empty value is not the default.
      {"Misc", "dup", "first"},
      {"Misc", "empty", ""},
      {"Misc", "spaces", ""},
      // Only the first of duplicate sections is searched.
      {"D", "one", "1"},
      {"D", "onlysecond", kDefault},
      // A header's name runs to the last ']'; what follows is ignored.
      {"After", "a", "after"},
      {"A[B", "b", "ab"},
      {"Sp ace]x", "c", "spx"},
      {"Indented", "d", "indented"},
      // "[NoClose" is no header: the entry after it stays in the section before.
      {"Indented", "e", "still in Indented"},
      {"NoClose", "e", kDefault},
      // Lines before the first header are section ""; the later "[]" is its duplicate.
      {"", "top", "before any header"},
      {"", "f", kDefault},
      // Missing key and section give the default as given.
      {"Misc", "missing", kDefault},
      {"Nowhere", "key1", kDefault},
  };
  // Straight from the file, and from what a Load parsed.
  for (const bool loaded : {false, true}) {
    std::optional<IniFile::Load> load;
    if (loaded) load.emplace(ini);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(loaded ? "loaded " : "") + "[" + c.section + "] " + c.key);
      EXPECT_EQ(ini.ReadString(c.section, c.key, kDefault), c.expected);
    }
  }
}

TEST(ini_file_read, accepts_every_line_end_a_bom_and_nul_bytes) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"LF", "[A]\nk=1\n\n[B]\nk=2\nlast=end"s},
      {"CR LF", "[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\nlast=end\r\n"s},
      {"CR alone", "[A]\rk=1\r\r[B]\rk=2\rlast=end\r"s},
      {"mixed", "[A]\r\nk=1\r\r\n[B]\nk=2\rlast=end"s},
      {"BOM", "\xEF\xBB\xBF[A]\nk=1\n[B]\nk=2\nlast=end\n"s},
      // The value ends at the NUL; the rest of that line and of the file still count.
      {"NUL", "[A]\nk=1\0junk\n[B]\nk=2\0[C]\nlast=end\n"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.File("zentaline.ini"), c.bytes);
    const IniFile ini(dir.File("zentaline.ini"));
    for (const bool loaded : {false, true}) {
      SCOPED_TRACE(loaded ? "loaded" : "straight");
      std::optional<IniFile::Load> load;
      if (loaded) load.emplace(ini);
      EXPECT_EQ(ini.ReadString("A", "k", kDefault), "1");
      EXPECT_EQ(ini.ReadString("B", "k", kDefault), "2");
      EXPECT_EQ(ini.ReadString("B", "last", kDefault), "end");
    }
  }
}

TEST(ini_file_read, empty_named_section_counts_when_no_entry_precedes_the_first_header) {
  TempDir dir;
  WriteBytes(dir.File("zentaline.ini"), "; only a comment\n[]\nf=found\n[X]\ng=1\n");
  const IniFile ini(dir.File("zentaline.ini"));
  for (const bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "loaded" : "straight");
    std::optional<IniFile::Load> load;
    if (loaded) load.emplace(ini);
    EXPECT_EQ(ini.ReadString("", "f", kDefault), "found");
    EXPECT_EQ(ini.ReadString("", "g", kDefault), kDefault);
  }
}

TEST(ini_file_read, cuts_long_values_to_2047_bytes) {
  TempDir dir;
  const std::string longValue = std::string(2000, 'a') + std::string(1000, 'b');
  WriteBytes(dir.File("zentaline.ini"), "[L]\nlong=" + longValue + "\nquoted=\"" + longValue +
                                            "\"\nexact=" + std::string(2047, 'c') + "\n");
  const IniFile ini(dir.File("zentaline.ini"));
  EXPECT_EQ(ini.ReadString("L", "long", kDefault), longValue.substr(0, 2047));
  EXPECT_EQ(ini.ReadString("L", "quoted", kDefault), longValue.substr(0, 2047));
  EXPECT_EQ(ini.ReadString("L", "exact", kDefault), std::string(2047, 'c'));
}

TEST(ini_file_read, missing_or_unreadable_file_gives_defaults) {
  TempDir dir;
  const IniFile missing(dir.File("absent.ini"));
  EXPECT_EQ(missing.ReadString("A", "k", " as given "), " as given ");
  EXPECT_EQ(missing.ReadInteger("A", "k", -7), -7);
  const IniFile directory(dir.path());
  EXPECT_EQ(directory.ReadString("A", "k", kDefault), kDefault);
#ifndef _WIN32
  // A FIFO never blocks the reader (nor a writer, which refuses it). Windows has no FIFOs
  // among its files.
  const std::string fifo = dir.File("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(IniFile(fifo).ReadString("A", "k", kDefault), kDefault);
  EXPECT_THROW(IniFile(fifo).WriteString("A", "k", "1"), WriteError);
#endif
}

TEST(ini_file_read, sees_every_change_at_once) {
  TempDir dir;
  const std::string path = dir.File("zentaline.ini");
  const IniFile reader(path);
  WriteBytes(path, "[A]\nk=1\n");
  EXPECT_EQ(reader.ReadString("A", "k", kDefault), "1");
  IniFile(path).WriteString("A", "k", "2");
  EXPECT_EQ(reader.ReadString("A", "k", kDefault), "2");
}

TEST(ini_file_read, a_load_reads_once_and_sees_its_own_writes) {
  TempDir dir;
  const std::string path = dir.File("zentaline.ini");
  WriteBytes(path, "[A]\nk=1\nj=1\n");
  IniFile ini(path);
  {
    const IniFile::Load load(ini);
    IniFile(path).WriteString("A", "k", "2");
    EXPECT_EQ(ini.ReadString("A", "k", kDefault), "1") << "the load read the file again";
    {
      // A load inside another reads anew; the outer one's text comes back after it.
      const IniFile::Load inner(ini);
      EXPECT_EQ(ini.ReadString("A", "k", kDefault), "2");
    }
    EXPECT_EQ(ini.ReadString("A", "k", kDefault), "1");
    // A write works on the file as it is now, and the load then reads what it wrote.
    ini.WriteString("A", "j", "3");
    EXPECT_EQ(ini.ReadString("A", "j", kDefault), "3");
    EXPECT_EQ(ini.ReadString("A", "k", kDefault), "2");
  }
  IniFile(path).WriteString("A", "k", "4");
  const IniFile::Load next(ini);
  EXPECT_EQ(ini.ReadString("A", "k", kDefault), "4");
}

TEST(ini_file_read, a_file_over_the_size_bound_is_neither_read_nor_written) {
  TempDir dir;
  const std::string path = dir.File("zentaline.ini");
  WriteBytes(path, "[A]\nk=1\n");
  std::filesystem::resize_file(path, IniFile::kMaxFileSize + 1);
  IniFile ini(path);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ini.ReadString("A", "k", kDefault), kDefault);
  {
    const IniFile::Load load(ini);
    EXPECT_EQ(ini.ReadInteger("A", "k", -1), -1);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, path + ": larger than 16 MiB, not read; the defaults apply\n");
  EXPECT_THROW(ini.WriteString("A", "k", "2"), WriteError);
  EXPECT_EQ(test::ReadBytes(path).substr(0, 8), "[A]\nk=1\n");
  std::filesystem::resize_file(path, IniFile::kMaxFileSize);
  EXPECT_EQ(ini.ReadString("A", "k", kDefault), "1") << "the bound itself is still read";
}

}  // namespace
}  // namespace zentaline
