/*
 * Checks file writing, saved preferences and number formatting against real files in a temporary
 * directory. The preference tests first point the persistent data path at that directory and then
 * call Reload, so that values come from its prefs.json and not from memory.
 */
#include <gtest/gtest.h>

#include <engine/Files.h>
#include <engine/Prefs.h>
#include <engine/Str.h>

#include "support/TestSupport.h"

using namespace eng;

TEST(FilesTest, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    ridge::test::TempDir dir;
    const std::string path = dir.File("a.bin");
    ASSERT_TRUE(Files::WriteAtomic(path, "first"));
    // The explicit length keeps the zero byte in the middle; without it the string would end at
    // "sec".
    ASSERT_TRUE(Files::WriteAtomic(path, std::string("sec\0nd", 6)));
    EXPECT_EQ(Files::ReadAll(path).value(), std::string("sec\0nd", 6));
    EXPECT_FALSE(Files::Exists(path + ".tmp"));
    // A missing parent directory is not created; the write returns false.
    EXPECT_FALSE(Files::WriteAtomic(dir.File("missing/x.bin"), "x"));
}

TEST(FilesTest, MoveAsideKeepsTheBytesUnderAFreshName) {
    ridge::test::TempDir dir;
    const std::string path = dir.File("product.sav");
    ASSERT_TRUE(Files::WriteAtomic(path, "junk"));
    auto first = Files::MoveAside(path, 1000);
    ASSERT_TRUE(Files::WriteAtomic(path, "junk2"));
    // The same second argument as before, so it alone cannot make the name unique; the earlier
    // file must not be overwritten.
    auto second = Files::MoveAside(path, 1000);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_FALSE(Files::Exists(path));
    EXPECT_EQ(Files::ReadAll(*first).value(), "junk");
    EXPECT_EQ(Files::ReadAll(*second).value(), "junk2");
}

TEST(PrefsTest, ValuesPersistByTypeAcrossReload) {
    ridge::test::TempDir dir;
    Files::SetPersistentDataPath(dir.path());
    Prefs::Reload();
    Prefs::SetInt("i", 7);
    Prefs::SetFloat("f", 0.25f);
    Prefs::SetString("s", "h\"i");
    ASSERT_TRUE(Prefs::Save());
    // Drops the values in memory, so the getters below prove what Save wrote.
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("i"), 7);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("f"), 0.25f);
    EXPECT_EQ(Prefs::GetString("s"), "h\"i");
    EXPECT_EQ(Prefs::GetInt("f", -1), -1) << "a float key does not read as an int";
    EXPECT_FALSE(Prefs::HasKey("nope"));
    EXPECT_EQ(Prefs::GetInt("nope", 3), 3);
}

TEST(PrefsTest, DamagedFileIsMovedAsideAndDefaultsUsed) {
    ridge::test::TempDir dir;
    Files::SetPersistentDataPath(dir.path());
    ASSERT_TRUE(Files::WriteAtomic(dir.File("prefs.json"), "{not json"));
    Prefs::Reload();
    ridge::test::LogCapture log;
    // The file is read on this first access, not in Reload, so the log capture set up just before
    // still catches the message.
    EXPECT_EQ(Prefs::GetInt("x", 5), 5);
    EXPECT_TRUE(log.Contains("damaged"));
    EXPECT_FALSE(Files::Exists(dir.File("prefs.json")));
}

TEST(StrTest, CatAndFixedFormatNumbersPlainly) {
    EXPECT_EQ(Cat("race ", 1, " level ", -2, " ", true, " ", 2.5), "race 1 level -2 true 2.5");
    // 41.25 is exact in binary, a true tie: it rounds away from zero, where rounding to even would
    // give 41.2.
    EXPECT_EQ(Fixed(41.25, 1), "41.3");
    EXPECT_EQ(Fixed(3.0, 1), "3.0");
    // The sign survives even when the digits round to zero.
    EXPECT_EQ(Fixed(-0.04, 1), "-0.0");
}
