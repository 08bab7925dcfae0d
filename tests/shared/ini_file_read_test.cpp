#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "ini_file.h"
#include "ini_read_fixtures.h"
#include "test_support.h"

namespace zentaline {
namespace {

using test::kDefault;
using test::kUntidy;
using test::kUntidyCases;
using test::LineEndFixture;
using test::LineEndFixtures;
using test::ReadCase;
using test::TempDir;
using test::WriteBytes;

TEST(ini_file_read, follows_the_profile_file_rules) {
  TempDir dir;
  WriteBytes(dir.File("zentaline.ini"), kUntidy);
  const IniFile ini(dir.File("zentaline.ini"));
  // Straight from the file, and from what a Load parsed.
  for (const bool loaded : {false, true}) {
    std::optional<IniFile::Load> load;
    if (loaded) load.emplace(ini);
    for (const ReadCase& c : kUntidyCases) {
      SCOPED_TRACE(std::string(loaded ? "loaded " : "") + "[" + c.section + "] " + c.key);
      EXPECT_EQ(ini.ReadString(c.section, c.key, kDefault), c.expected);
    }
  }
}

TEST(ini_file_read, accepts_every_line_end_a_bom_and_nul_bytes) {
  for (const LineEndFixture& c : LineEndFixtures()) {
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
  WriteBytes(dir.File("zentaline.ini"), test::kEmptyNamed);
  const IniFile ini(dir.File("zentaline.ini"));
  for (const bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "loaded" : "straight");
    std::optional<IniFile::Load> load;
    if (loaded) load.emplace(ini);
    for (const ReadCase& c : test::kEmptyNamedCases) {
      EXPECT_EQ(ini.ReadString(c.section, c.key, kDefault), c.expected) << c.key;
    }
  }
}

TEST(ini_file_read, cuts_long_values_to_2047_bytes) {
  TempDir dir;
  WriteBytes(dir.File("zentaline.ini"), test::LongValues());
  const IniFile ini(dir.File("zentaline.ini"));
  EXPECT_EQ(ini.ReadString("L", "long", kDefault), test::LongValue().substr(0, 2047));
  EXPECT_EQ(ini.ReadString("L", "quoted", kDefault), test::LongValue().substr(0, 2047));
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
