// The feedback mail through the user's mail program: refused without a MAPI
// mail service, else handed to the mail program (a recorder library
// registered as the prefix's mail client) with its subject, the support
// address and the note with author and company.
#include <windows.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mapi_mail.h"
#include "vx_language_resources.h"
#include "vx_program_folder.h"
#include "vx_testkit.h"

namespace {

constexpr char kMailClients[] = "Software\\Clients\\Mail";

// A string value of HKEY_LOCAL_MACHINE for the test's life; what was there
// comes back.
class MachineValue {
 public:
  // A null name means the key's default value. It is stored as an empty string and turned back
  // into null in the destructor.
  MachineValue(const std::string& key, const char* name, const std::string& value) : key_(key), name_(name ? name : "") {
    HKEY k = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    char old[1024] = "";
    DWORD size = sizeof old;
    // Whether the value existed is remembered apart from its text, since an empty value must come
    // back as empty and an absent one must be deleted.
    had_ = RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS;
    old_ = had_ ? old : "";
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
  }
  ~MachineValue() {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return;
    const char* name = name_.empty() ? nullptr : name_.c_str();
    if (had_)
      RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(old_.c_str()), static_cast<DWORD>(old_.size() + 1));
    else
      RegDeleteValueA(k, name);
    RegCloseKey(k);
  }

 private:
  std::string key_, name_, old_;
  bool had_ = false;
};

// Makes a recorder library the machine's default mail client for one test. The registry leads MAPI
// to it: the default value of the Mail key names the client, and that client's subkey names the
// library. Each test then writes the service list it needs before it sends.
class Feedback : public ::testing::Test {
 protected:
  void SetUp() override {
    vxh::SetProgramFolderForTest(folder_.path() + "\\");
    // The two names come back at the end of the feedback note, which the second test checks.
    folder_.write("VEXLANE.INI", "[Main]\r\nAuthor=Ann Author\r\nCompany=Example Company\r\n");
    base_ = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
    ASSERT_NE(base_, nullptr);
    vxh::SetLanguageResources(base_, 1033);
    library_ = folder_.file("mapi_recorder.dll");
    // The library runs from the test's folder, where the tests also look for the mapi_recorder.txt
    // and mapi_message.txt it leaves.
    ASSERT_TRUE(CopyFileA(vxtest::test_bin_file("mapi_recorder.dll").c_str(), library_.c_str(), FALSE));
    // Held by pointers because the library's path is known only now, and so that TearDown can
    // choose when each value is put back.
    client_ = std::make_unique<MachineValue>(kMailClients, nullptr, "Vexlane Test Mail");
    dll_ = std::make_unique<MachineValue>(std::string(kMailClients) + "\\Vexlane Test Mail", "DLLPath", library_);
    // MAPIInitialize belongs to the extended interface, which Wine takes
    // from the client's DLLPathEx library.
    dll_ex_ = std::make_unique<MachineValue>(std::string(kMailClients) + "\\Vexlane Test Mail", "DLLPathEx", library_);
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, MAX_PATH);
    services_ = std::string(system) + "\\MAPISVC.INF";
    had_services_ = GetFileAttributesA(services_.c_str()) != INVALID_FILE_ATTRIBUTES;
    // The service list is a system file outside the test's folder, so it is copied away before a
    // test overwrites it.
    if (had_services_) CopyFileA(services_.c_str(), folder_.file("MAPISVC.INF.saved").c_str(), FALSE);
  }
  void TearDown() override {
    // Has to happen here: the saved copy lies in folder_, which goes with the fixture after
    // TearDown. Where there was no list before, the test's own is deleted.
    if (had_services_) CopyFileA(folder_.file("MAPISVC.INF.saved").c_str(), services_.c_str(), FALSE);
    else DeleteFileA(services_.c_str());
    // Restored in the reverse order of SetUp, while the folder with the library still exists.
    dll_ex_.reset();
    dll_.reset();
    client_.reset();
    vxh::SetLanguageResources(nullptr, 0);
    FreeLibrary(base_);
    vxh::SetProgramFolderForTest("");
  }
  void write_services(const char* text) {
    // CREATE_ALWAYS empties an existing file, so the services given are the whole list.
    HANDLE f = CreateFileA(services_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(f, text, static_cast<DWORD>(strlen(text)), &n, nullptr);
    CloseHandle(f);
  }
  vxtest::TempFolder folder_;
  HMODULE base_ = nullptr;
  std::string library_, services_;
  bool had_services_ = false;
  std::unique_ptr<MachineValue> client_, dll_, dll_ex_;
};

// A list that has just the fax service does not count as mail. The call answers 0 after a single
// box, and without a recorder file the mail client was not reached.
TEST_F(Feedback, WithoutAMapiMailServiceTheUserIsToldAndNothingIsSent) {
  write_services("[Services]\r\nMSFAX=Fax\r\n");
  vxtest::MessageBoxCatcher boxes;
  EXPECT_EQ(vxh::SendFeedbackMail(nullptr), 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, vxh::LoadTextString(10024, 0));
  EXPECT_EQ(boxes.boxes()[0].caption, "Vexlanes");
  EXPECT_FALSE(folder_.exists("mapi_recorder.txt"));
}

TEST_F(Feedback, TheMailProgramGetsSubjectSupportAddressAndNote) {
  write_services("[Services]\r\nIMAIL=Internet Mail\r\n");
  vxtest::MessageBoxCatcher boxes;
  EXPECT_EQ(vxh::SendFeedbackMail(nullptr), 1);
  // The text after << is evaluated only when the check fails, so boxes()[0] is not touched while
  // the list is empty.
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
  ASSERT_TRUE(folder_.exists("mapi_message.txt"));
  const std::string message = folder_.read("mapi_message.txt");
  EXPECT_NE(message.find(std::string("subject ") + vxh::LoadTextString(10066, 0) + "\n"), std::string::npos) << message;
  // The note is the standard text, a blank line, then author and company on lines of their own.
  // The closing newline in the search makes sure that nothing follows the company on its line.
  const std::string note = std::string("note ") + vxh::LoadTextString(10064, 1) + "\r\n\r\nAnn Author\r\nExample Company\n";
  EXPECT_NE(message.find(note), std::string::npos) << message;
  const std::string sent = folder_.read("mapi_recorder.txt");
  EXPECT_NE(sent.find(std::string("to 1|") + vxh::LoadTextString(10065, 2) + "|vexlane@example.com\n"),
            std::string::npos)
      << sent;
}

TEST_F(Feedback, AnAttachmentTakesThePlaceOfTheMarkInTheNote) {
  write_services("[Services]\r\nIMAIL=Internet Mail\r\n");
  const std::string report = folder_.write("report.txt", "report");
  vxtest::MessageBoxCatcher boxes;
  // The eleven characters of "Here it is:" take places 0 to 10, so the mark is at 11, the position
  // the recorder must report for the attachment.
  const std::string note = std::string("Here it is:") + '\xFF' + " end";  // the mark at 11
  EXPECT_EQ(vxh::SendMapiMail(nullptr, "s", "a@example.com", "A", note.c_str(), report.c_str()), 1);
  EXPECT_NE(folder_.read("mapi_message.txt").find("position 11\n"), std::string::npos);
  EXPECT_EQ(vxh::SendMapiMail(nullptr, "s", "a@example.com", "A", "no mark", report.c_str()), 1);
  // Without a mark the mail still goes out with its attachment, and the position is 65535, the
  // largest 16-bit value, instead of a place in the note.
  EXPECT_NE(folder_.read("mapi_message.txt").find("position 65535\n"), std::string::npos);
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
