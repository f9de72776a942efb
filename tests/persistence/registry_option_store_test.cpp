/*
 * Runs SaveOptions and LoadOptions against the real registry under HKEY_CURRENT_USER. The fixture
 * opens a store over a key of its own, while its helpers reach the same key directly through the
 * Windows API: Set plants a value before a load, and Query and KeyExists look at what a save or a
 * load left behind. The stored form is thus checked apart from the round trip, so a mistake made
 * alike in writing and reading still shows. The key is deleted before and after each test.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/windows_handles.h"
#include "persistence/options.h"
#include "persistence/registry_option_store.h"
#include "persistence_fixtures.h"

namespace {

// A key of its own for each test, so that parallel runs in one prefix do not meet.
class RegistryOptionStoreTest : public testing::Test {
 protected:
  // The process id and the test's name make the key unique. The delete clears what a killed run
  // with the same id may have left, since the tests count on starting without the key.
  RegistryOptionStoreTest()
      : key_("Software\\Melvorin\\Tarvo Brindlewick Test " + std::to_string(GetCurrentProcessId()) + " " +
             testing::UnitTest::GetInstance()->current_test_info()->name()),
        store_(key_) {
    RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
  }
  ~RegistryOptionStoreTest() override { RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str()); }

  bool KeyExists() const {
    UniqueRegistryKey key;
    return RegOpenKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
  }

  struct Value {
    DWORD type = 0;
    std::string bytes;
  };

  // Asks twice: the first call has no buffer and only learns the size and whether the value
  // exists, the second copies the bytes. RRF_RT_ANY accepts every type, so a wrong type is
  // reported in the result instead of failing the query, and RRF_NOEXPAND leaves environment
  // references in a string as stored.
  Value Query(const char* name) const {
    Value value;
    DWORD size = 0;
    if (RegGetValueA(HKEY_CURRENT_USER, key_.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &value.type, nullptr, &size) !=
        ERROR_SUCCESS) {
      return {0, "<missing>"};
    }
    value.bytes.resize(size);
    RegGetValueA(HKEY_CURRENT_USER, key_.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &value.type, value.bytes.data(),
                 &size);
    // The second call sets size to the bytes it really copied, which may be fewer than the first
    // announced.
    value.bytes.resize(size);
    return value;
  }

  void Set(const char* name, DWORD type, const std::string& bytes) {
    UniqueRegistryKey key;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Receive(), nullptr),
        ERROR_SUCCESS);
    // The bytes are stored as given, so a caller passes a string's closing zero itself: "set
    // elsewhere" has 13 characters and is set with 14.
    RegSetValueExA(key.Get(), name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
  }

  // Must stay declared before store_, which is constructed from it.
  std::string key_;
  RegistryOptionStore store_;
};

// The value's bytes as they lie in memory, low byte first: 600 is 0x258 and gives 58 02 00 00.
std::string Dword(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

}  // namespace

TEST_F(RegistryOptionStoreTest, AMissingKeyIsCreatedEmptyAndTheOptionsStayDefault) {
  ASSERT_FALSE(KeyExists());
  Options options;
  // A value that is not the default, to show that a load resets the record even when it finds
  // nothing stored.
  options.Execute = "before";
  EXPECT_TRUE(LoadOptions(options, store_));
  EXPECT_TRUE(KeyExists());
  EXPECT_EQ(options, Options());
}

TEST_F(RegistryOptionStoreTest, SavesEveryValueWithItsTypeAndSize) {
  ASSERT_TRUE(SaveOptions(Options{true, false, 600, 3, "cmd /c echo hi", 7, true}, store_));
  const struct {
    const char* name;
    DWORD type;
    std::string bytes;
  } expected[] = {
      {"Timer Enabled", REG_BINARY, std::string(1, '\1')},
      {"Auto Save", REG_BINARY, std::string(1, '\0')},
      {"Timer Interval", REG_DWORD, Dword(600)},
      {"View Mode", REG_DWORD, Dword(3)},
      {"Execute", REG_SZ, std::string("cmd /c echo hi", 15)},
      {"Warn After Failures", REG_DWORD, Dword(7)},
      {"Notify New Headlines", REG_BINARY, std::string(1, '\1')},
  };
  for (const auto& value : expected) {
    SCOPED_TRACE(value.name);
    const Value stored = Query(value.name);
    EXPECT_EQ(stored.type, value.type);
    EXPECT_EQ(stored.bytes, value.bytes);
  }
  Options read;
  ASSERT_TRUE(LoadOptions(read, store_));
  EXPECT_EQ(read, (Options{true, false, 600, 3, "cmd /c echo hi", 7, true}));
}

TEST_F(RegistryOptionStoreTest, ASaveOfSomeOptionsWritesOnlyTheirValues) {
  Set("Execute", REG_SZ, std::string("set elsewhere", 14));
  OptionFields which;
  // Only this bit is set, so "mine" must not replace the text planted above. The chosen option is
  // 0, which must be written like any other number.
  which.set(static_cast<std::size_t>(OptionField::WarnAfterFailures));
  ASSERT_TRUE(SaveOptions(Options{true, false, 600, 3, "mine", 0, true}, store_, which));
  EXPECT_EQ(Query("Warn After Failures").bytes, Dword(0));
  EXPECT_EQ(Query("Execute").bytes, std::string("set elsewhere", 14));
  for (const char* name : {"Timer Enabled", "Auto Save", "Timer Interval", "View Mode", "Notify New Headlines"}) {
    EXPECT_EQ(Query(name).bytes, "<missing>") << name;
  }
}

TEST_F(RegistryOptionStoreTest, AViewModeOfSevenIsReadAsItIs) {
  Set("View Mode", REG_DWORD, Dword(7));
  Options options;
  LoadOptions(options, store_);
  EXPECT_EQ(options.ViewMode, 7);
}

// Three mismatches in one load. The four zero bytes under "Auto Save" would turn it off if they
// were read, so its staying true shows they were left. The two bytes 05 01 fill the low half of
// the interval and the rest is zero, giving 0x0105, or 261.
TEST_F(RegistryOptionStoreTest, TheTypeIsNotCheckedButTheSizeMustFit) {
  Set("Timer Enabled", REG_DWORD, std::string(1, '\1'));  // one byte of another type: read
  Set("Auto Save", REG_DWORD, Dword(0));               // four bytes do not fit one: left
  Set("Timer Interval", REG_BINARY, std::string("\x05\x01", 2));  // shorter: its first bytes
  Options options;
  LoadOptions(options, store_);
  EXPECT_TRUE(options.TimerEnabled);
  EXPECT_TRUE(options.AutoSave);
  EXPECT_EQ(options.TimerInterval, 0x0105u);
}

TEST_F(RegistryOptionStoreTest, AnExecuteOfAnyLengthReadsBackAsWritten) {
  // Lengths just below, at and above 520, then far larger ones, the last too big for a 16-bit
  // size. The repeating alphabet makes a misplaced piece visible, which a run of one letter would
  // hide.
  for (const std::size_t length : {519u, 520u, 521u, 4096u, 70000u}) {
    SCOPED_TRACE(length);
    std::string execute(length, 'x');
    for (std::size_t i = 0; i < length; ++i) execute[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(SaveOptions(Options{false, true, 0, 1, execute}, store_));
    Options read;
    ASSERT_TRUE(LoadOptions(read, store_));
    EXPECT_EQ(read.Execute, execute);
  }
}

TEST_F(RegistryOptionStoreTest, AMissingExecuteReadsAsEmpty) {
  // Another value is set so that the key exists and the load takes the path of a single missing
  // value, not that of a missing key.
  Set("Timer Interval", REG_DWORD, Dword(9));
  Options options;
  options.Execute = "before";
  LoadOptions(options, store_);
  EXPECT_EQ(options.Execute, "");
  EXPECT_EQ(options.TimerInterval, 9u);
}
