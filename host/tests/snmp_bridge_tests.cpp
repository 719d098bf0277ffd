// The SNMP bridge: its four variables and the trap texts on the block
// directly, then the bridge against the real VXAgent.dll in this process,
// driven through the agent's entry points as the SNMP service drives them,
// and the bridge's waits against an agent that never answers.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <snmp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "snmp_api.h"
#include "snmp_bridge.h"
#include "vx_snmp_block.h"
#include "vx_testkit.h"

namespace {

using vxh::snmp::AnswerSnmpRequest;
using vxh::snmp::BridgeHooks;
using vxh::snmp::SnmpBridge;
using vxsnmp::SnmpSharedBlock;

// What the variables see, and what a SET did.
struct FakeProgram {
  // The starting settings describe a server that is switched on at port 8123, so variable 4.0
  // reads "2" and 5.0 reads "8123" until a test changes them.
  std::string web_enable = "TRUE";
  std::string web_address = "127.0.0.1:8123";
  bool nt = true;
  // Each write is kept as "key=value" in call order. It does not change web_enable or web_address,
  // so a GET after a SET still sees the old setting.
  std::vector<std::string> writes;
  // Counted by the restart hook. When a bridge runs, the hook is called on the bridge's thread, so
  // read this only after Stop().
  int restarts = 0;

  // The lambdas hold a pointer to this object, so it must outlive whatever uses them. The tests
  // declare the program before the bridge, which makes the bridge go first when both are
  // destroyed.
  BridgeHooks hooks() {
    BridgeHooks h;
    h.panel_title = [] { return std::string("Vexlanes - 3 profiles"); };
    // A key other than the two known ones reads as an empty text, never as a failure.
    h.read_default = [this](const char* key) {
      return std::string(key) == "WebEnable" ? web_enable : std::string(key) == "WebAddress" ? web_address : "";
    };
    h.write_default = [this](const char* key, const char* value) {
      writes.push_back(std::string(key) + "=" + value);
      return true;
    };
    h.restart_server = [this] { ++restarts; };
    h.is_nt = [this] { return nt; };
    return h;
  }
};

// Builds a request in a zeroed block, so the type is 0 until an answer sets it. Both texts must
// fit their fields with the terminator, because strcpy does not look at the field size.
SnmpSharedBlock Request(uint32_t request, const char* object, const char* value = "") {
  SnmpSharedBlock b = {};
  b.request = request;
  std::strcpy(b.object, object);
  std::strcpy(b.value, value);
  return b;
}

// Runs a table of requests on the block alone, with no thread and no agent. A refused request
// leaves the object and value as they were sent and the type at 0: a SET of 2.0 to "5" comes back
// with "5" still in the value. In GETNEXT, "10.0" is followed by "2.0" because '1' sorts before
// '2'. A plain "2" is no variable for GET, since the name has to match in full.
TEST(SnmpBridge, AnswersTheFourVariables) {
  using namespace vxsnmp;
  struct Case {
    uint32_t request;
    const char* object;
    const char* value;
    uint32_t status;
    const char* answer_object;
    uint32_t type;
    const char* answer;
  } cases[] = {
      {kRequestGet, "2.0", "", kStatusOk, "2.0", kTypeOctetString, "2"},
      {kRequestGet, "3.0", "", kStatusOk, "3.0", kTypeOctetString, "Vexlanes - 3 profiles"},
      {kRequestGet, "4.0", "", kStatusOk, "4.0", kTypeInteger, "2"},
      {kRequestGet, "5.0", "", kStatusOk, "5.0", kTypeInteger, "8123"},
      {kRequestGet, "6.0", "", kStatusNoSuchName, "6.0", 0, ""},
      {kRequestGet, "", "", kStatusNoSuchName, "", 0, ""},
      {kRequestGet, "2", "", kStatusNoSuchName, "2", 0, ""},
      // The names are ordered as text.
      {kRequestGetNext, "", "", kStatusOk, "2.0", kTypeOctetString, "2"},
      {kRequestGetNext, "2.0", "", kStatusOk, "3.0", kTypeOctetString, "Vexlanes - 3 profiles"},
      {kRequestGetNext, "3.0", "", kStatusOk, "4.0", kTypeInteger, "2"},
      {kRequestGetNext, "4.0", "", kStatusOk, "5.0", kTypeInteger, "8123"},
      {kRequestGetNext, "5.0", "", kStatusNoSuchName, "5.0", 0, ""},
      {kRequestGetNext, "10.0", "", kStatusOk, "2.0", kTypeOctetString, "2"},
      {kRequestSet, "2.0", "5", kStatusNoSuchName, "2.0", 0, "5"},
      {kRequestSet, "3.0", "x", kStatusNoSuchName, "3.0", 0, "x"},
      {kRequestSet, "5.0", "80", kStatusNoSuchName, "5.0", 0, "80"},
  };
  for (const Case& c : cases) {
    // A new program for each row keeps the writes of one case out of the next.
    FakeProgram program;
    SnmpSharedBlock b = Request(c.request, c.object, c.value);
    bool restart = false;
    AnswerSnmpRequest(&b, program.hooks(), &restart);
    EXPECT_EQ(b.status, c.status) << c.request << " " << c.object;
    EXPECT_STREQ(b.object, c.answer_object) << c.request << " " << c.object;
    EXPECT_EQ(b.type, c.type) << c.request << " " << c.object;
    EXPECT_STREQ(b.value, c.answer) << c.request << " " << c.object;
    // The table's SET rows are all refused, so no row may write a setting or ask for a restart.
    EXPECT_TRUE(program.writes.empty());
    EXPECT_FALSE(restart);
  }
}

// Shows how 4.0 and 5.0 are derived from the two settings. "TRUE", "true" and "T" count as on and
// give "2"; "FALSE", an empty text and "yes" give "1". An address without a colon gives port 99,
// and ":80" gives 80. "a:b:7" gives 0, which is what "b:7", the text after the first colon, is
// worth as a number.
TEST(SnmpBridge, ServerSwitchAndPortFollowTheSettings) {
  struct Case {
    const char* enable;
    const char* address;
    const char* want_switch;
    const char* want_port;
  } cases[] = {
      {"TRUE", ":80", "2", "80"}, {"true", "", "2", "99"}, {"T", "127.0.0.1", "2", "99"},
      {"FALSE", "", "1", "99"},   {"", "a:b:7", "1", "0"}, {"yes", "0.0.0.0:65535", "1", "65535"},
  };
  for (const Case& c : cases) {
    FakeProgram program;
    program.web_enable = c.enable;
    program.web_address = c.address;
    SnmpSharedBlock b = Request(vxsnmp::kRequestGet, "4.0");
    // A GET never asks for a restart, so the flag pointer may be null here.
    AnswerSnmpRequest(&b, program.hooks(), nullptr);
    EXPECT_STREQ(b.value, c.want_switch) << c.enable;
    // The first answer was written over the request, so the block is built afresh for the second
    // variable.
    b = Request(vxsnmp::kRequestGet, "5.0");
    AnswerSnmpRequest(&b, program.hooks(), nullptr);
    EXPECT_STREQ(b.value, c.want_port) << c.address;
  }
}

// Only 2 (on) and 1 (off) turn the server; anything else is refused as a
// bad value and changes nothing.
TEST(SnmpBridge, SetOfTheServerSwitch) {
  // A null write marks a row that must be refused. "02" and "2x" are among them, so the value has
  // to match as exact text and not merely convert to 2. The last row refuses even a plain "2" when
  // is_nt says false.
  struct Case {
    const char* value;
    bool nt;
    uint32_t status;
    const char* write;
  } cases[] = {
      {"2", true, vxsnmp::kStatusOk, "WebEnable=TRUE"}, {"1", true, vxsnmp::kStatusOk, "WebEnable=FALSE"},
      {"7", true, vxsnmp::kStatusBadValue, nullptr},    {"0", true, vxsnmp::kStatusBadValue, nullptr},
      {"-1", true, vxsnmp::kStatusBadValue, nullptr},   {"", true, vxsnmp::kStatusBadValue, nullptr},
      {"02", true, vxsnmp::kStatusBadValue, nullptr},   {"2x", true, vxsnmp::kStatusBadValue, nullptr},
      {"2", false, vxsnmp::kStatusBadValue, nullptr},
  };
  for (const Case& c : cases) {
    FakeProgram program;
    program.nt = c.nt;
    SnmpSharedBlock b = Request(vxsnmp::kRequestSet, "4.0", c.value);
    bool restart = false;
    AnswerSnmpRequest(&b, program.hooks(), &restart);
    EXPECT_EQ(b.status, c.status) << c.value;
    // An accepted SET does two things: it writes one setting and raises the restart flag. The flag
    // lets the caller send its answer first and restart afterwards.
    if (c.write) {
      EXPECT_EQ(program.writes, std::vector<std::string>{c.write}) << c.value;
      EXPECT_TRUE(restart) << c.value;
    } else {
      EXPECT_TRUE(program.writes.empty()) << c.value;
      EXPECT_FALSE(restart) << c.value;
    }
  }
}

// Fills the whole block with 'x', so neither text has a terminator anywhere in its field. The
// answer must cut the object at its last byte, which is why its length comes out as the field size
// minus one.
TEST(SnmpBridge, UnterminatedFieldsStayInsideTheBlock) {
  FakeProgram program;
  SnmpSharedBlock b;
  std::memset(&b, 'x', sizeof b);
  // Set after the fill, which also overwrote the request number.
  b.request = vxsnmp::kRequestGetNext;
  AnswerSnmpRequest(&b, program.hooks(), nullptr);
  EXPECT_EQ(b.status, vxsnmp::kStatusNoSuchName);  // "xxx...": after every name
  EXPECT_EQ(std::strlen(b.object), sizeof b.object - 1);
}

// Pins how a message becomes a trap number. The message has to begin with the product name or with
// the alert word: "The Vexlanes is Up" falls to 100. The state word is matched by letter case, so
// "is up" is unknown too. "Vexlanes Downtime is Up" contains both "Down" and "Up" and gives 102,
// because Up is tried before Down. An alert keeps its whole message after the number 106.
TEST(SnmpBridge, TrapTexts) {
  struct Case {
    const char* message;
    const char* value;
  } cases[] = {
      {"Vexlanes is Up", "102"},
      {"Vexlanes is Down", "103"},
      {"Vexlanes is Enabled", "104"},
      {"Vexlanes is Disabled", "105"},
      {"VEXLANES is Up", "102"},
      {"Vexlanes Downtime is Up", "102"},  // tried in order
      {"Vexlanes is up", "100 Unknown Vexlanes Trap"},
      {"Alert: disk C: below 5%", "106 Alert: disk C: below 5%"},
      {"ALERT x", "106 ALERT x"},
      {"The Vexlanes is Up", "100 Unknown Vexlanes Trap"},
      {"", "100 Unknown Vexlanes Trap"},
  };
  for (const Case& c : cases) EXPECT_EQ(vxh::snmp::TrapValue(c.message), c.value) << c.message;
}

// The agent DLL in a folder of its own, whose VEXLANE.INI names a product
// identifier no running program uses.
class AgentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& api = vxsnmp::SystemSnmpApi();
    ASSERT_TRUE(api) << "snmpapi.dll";
    // The last number of the identifier depends on the process, so parallel test runs rarely meet:
    // process 4321 gets 104321. The range is 100000 to 199999, and the tests without this fixture
    // start at 300000, 400000 and 500000 to stay clear of it.
    instance_ = 100000 + GetCurrentProcessId() % 100000;
    oid_ = {1, 3, 6, 1, 4, 1, 32473, instance_};
    oid_text_ = "1.3.6.1.4.1.32473." + std::to_string(instance_);
    ASSERT_TRUE(CopyFileA(VX_PRODUCT_DIR "\\VXAgent.dll", folder_.file("VXAgent.dll").c_str(), FALSE));
    // Written before the library is loaded, so the identifier is in place whenever the agent comes
    // to read it.
    folder_.write("VEXLANE.INI", "[Defaults]\r\nSNMP_Root=" + oid_text_ + "\r\n");
    library_ = LoadLibraryA(folder_.file("VXAgent.dll").c_str());
    ASSERT_NE(library_, nullptr);
    init_ = vxsnmp::BoundFunction<PFNSNMPEXTENSIONINIT>(library_, "SnmpExtensionInit");
    query_ = vxsnmp::BoundFunction<PFNSNMPEXTENSIONQUERY>(library_, "SnmpExtensionQuery");
    trap_ = vxsnmp::BoundFunction<PFNSNMPEXTENSIONTRAP>(library_, "SnmpExtensionTrap");
    close_ = vxsnmp::BoundFunction<PFNSNMPEXTENSIONCLOSE>(library_, "SnmpExtensionClose");
    ASSERT_TRUE(init_ && query_ && trap_ && close_);
    AsnObjectIdentifier region = {};
    ASSERT_TRUE(init_(GetTickCount(), &trap_event_, &region));
    ASSERT_NE(trap_event_, nullptr);
    // The region the agent registers must be the identifier from its INI file, number for number.
    EXPECT_EQ(std::vector<UINT>(region.ids, region.ids + region.idLength), oid_);
  }
  // Runs even when SetUp stopped at a failed assertion, hence the checks for null. The agent is
  // closed before the library is freed, because its code goes away with the library.
  void TearDown() override {
    if (close_) close_();
    if (library_) FreeLibrary(library_);
  }

  struct Answer {
    // Starts at -1 because no error is 0: a query that never sets the status cannot pass for a
    // success.
    AsnInteger32 status = -1;
    std::vector<UINT> name;
    BYTE type = 0;
    std::string text;
    AsnInteger32 number = 0;
  };

  // One variable through SnmpExtensionQuery, as the service passes it.
  Answer Ask(BYTE pdu, std::vector<UINT> name, const AsnAny* value = nullptr) {
    const auto& api = vxsnmp::SystemSnmpApi();
    SnmpVarBindList list = {};
    // The bind and its identifier come from the SNMP library's allocator, because
    // var_bind_list_free gives them back at the end and the agent may replace them in between.
    list.list = static_cast<SnmpVarBind*>(api.mem_alloc(sizeof(SnmpVarBind)));
    list.len = 1;
    list.list[0].name.idLength = static_cast<UINT>(name.size());
    // The four extra bytes keep the size above zero for an empty name.
    list.list[0].name.ids = static_cast<UINT*>(api.mem_alloc(static_cast<UINT>(name.size() * sizeof(UINT) + 4)));
    std::copy(name.begin(), name.end(), list.list[0].name.ids);
    if (value) {
      list.list[0].value = *value;
    } else {
      list.list[0].value.asnType = ASN_NULL;
    }
    Answer a;
    AsnInteger32 index = 0;
    EXPECT_TRUE(query_(pdu, &list, &a.status, &index));
    const SnmpVarBind& b = list.list[0];
    // Everything is copied out here, since the list and all it points to are freed before the
    // return.
    a.name.assign(b.name.ids, b.name.ids + b.name.idLength);
    a.type = b.value.asnType;
    if (a.type == ASN_OCTETSTRING)
      a.text.assign(reinterpret_cast<const char*>(b.value.asnValue.string.stream), b.value.asnValue.string.length);
    if (a.type == ASN_INTEGER) a.number = b.value.asnValue.number;
    // The value was copied with its pointer, so a string in it may be a local array of the test.
    // Marking the bind as null keeps var_bind_list_free from releasing memory that its allocator
    // never handed out.
    if (value) list.list[0].value.asnType = ASN_NULL;  // the caller's
    api.var_bind_list_free(&list);
    return a;
  }

  // Appends to the product's identifier: Name({2, 0}) is 1.3.6.1.4.1.32473, the instance, then
  // 2.0.
  std::vector<UINT> Name(std::initializer_list<UINT> tail) const {
    std::vector<UINT> n = oid_;
    n.insert(n.end(), tail);
    return n;
  }

  vxtest::TempFolder folder_;
  UINT instance_ = 0;
  std::vector<UINT> oid_;
  std::string oid_text_;
  HMODULE library_ = nullptr;
  PFNSNMPEXTENSIONINIT init_ = nullptr;
  PFNSNMPEXTENSIONQUERY query_ = nullptr;
  PFNSNMPEXTENSIONTRAP trap_ = nullptr;
  PFNSNMPEXTENSIONCLOSE close_ = nullptr;
  // Filled in by SnmpExtensionInit. The service waits on it and then calls SnmpExtensionTrap until
  // that returns false.
  HANDLE trap_event_ = nullptr;
};

// No bridge is started, so no program stands behind this instance number. The agent must report a
// missing name and not a general error, which is kept for a program that is there but does not
// answer.
TEST_F(AgentFixture, WithoutTheProgramNothingIsThere) {
  EXPECT_EQ(Ask(SNMP_PDU_GET, Name({2, 0})).status, SNMP_ERRORSTATUS_NOSUCHNAME);
  EXPECT_EQ(Ask(SNMP_PDU_GETNEXT, oid_).status, SNMP_ERRORSTATUS_NOSUCHNAME);
}

TEST_F(AgentFixture, GetWalkAndSetThroughTheBridge) {
  FakeProgram program;
  SnmpBridge bridge;
  // The bridge gets the same identifier text as the agent's INI file. Its last number goes into
  // the names of the shared objects, and that is how the two sides find each other.
  ASSERT_TRUE(bridge.Start(oid_text_, program.hooks()));
  EXPECT_EQ(bridge.Instance(), instance_);

  Answer a = Ask(SNMP_PDU_GET, Name({2, 0}));
  EXPECT_EQ(a.status, SNMP_ERRORSTATUS_NOERROR);
  EXPECT_EQ(a.type, ASN_OCTETSTRING);
  EXPECT_EQ(a.text, "2");
  a = Ask(SNMP_PDU_GET, Name({3, 0}));
  EXPECT_EQ(a.text, "Vexlanes - 3 profiles");
  a = Ask(SNMP_PDU_GET, Name({4, 0}));
  EXPECT_EQ(a.type, ASN_INTEGER);
  EXPECT_EQ(a.number, 2);
  a = Ask(SNMP_PDU_GET, Name({5, 0}));
  EXPECT_EQ(a.number, 8123);
  EXPECT_EQ(Ask(SNMP_PDU_GET, Name({6, 0})).status, SNMP_ERRORSTATUS_NOSUCHNAME);
  // A name outside the product's subtree is refused even though the bridge is running.
  EXPECT_EQ(Ask(SNMP_PDU_GET, {1, 3, 6, 1, 2, 1, 1, 1, 0}).status, SNMP_ERRORSTATUS_NOSUCHNAME);

  // A walk from below the product's subtree visits 2.0 to 5.0 in order.
  std::vector<std::vector<UINT>> walked;
  // Each answer's name is the next question. Four rounds visit the variables and the fifth is
  // refused, which ends the loop; the limit of ten stops a walk that would go round in circles.
  std::vector<UINT> at = {1, 3, 6, 1, 4, 1};
  for (int i = 0; i < 10; ++i) {
    a = Ask(SNMP_PDU_GETNEXT, at);
    if (a.status != SNMP_ERRORSTATUS_NOERROR) break;
    walked.push_back(a.name);
    at = a.name;
  }
  EXPECT_EQ(walked, (std::vector<std::vector<UINT>>{Name({2, 0}), Name({3, 0}), Name({4, 0}), Name({5, 0})}));
  EXPECT_EQ(a.status, SNMP_ERRORSTATUS_NOSUCHNAME);
  // The program's text order would go back from 10.0 to 2.0: a walk ends.
  EXPECT_EQ(Ask(SNMP_PDU_GETNEXT, Name({10, 0})).status, SNMP_ERRORSTATUS_NOSUCHNAME);
  // A name that is only the beginning of a variable's name leads to that variable: 2 is followed
  // by 2.0.
  EXPECT_EQ(Ask(SNMP_PDU_GETNEXT, Name({2})).name, Name({2, 0}));
  EXPECT_EQ(Ask(SNMP_PDU_GETNEXT, {1, 3, 6, 1, 4, 1, 32474}).status, SNMP_ERRORSTATUS_NOSUCHNAME);

  // The block carries values as text, so the agent has to turn the integer 7 into text before the
  // program can refuse it.
  AsnAny seven = {};
  seven.asnType = ASN_INTEGER;
  seven.asnValue.number = 7;
  EXPECT_EQ(Ask(SNMP_PDU_SET, Name({4, 0}), &seven).status, SNMP_ERRORSTATUS_BADVALUE);
  EXPECT_TRUE(program.writes.empty());
  AsnAny off = seven;
  off.asnValue.number = 1;
  EXPECT_EQ(Ask(SNMP_PDU_SET, Name({4, 0}), &off).status, SNMP_ERRORSTATUS_NOERROR);
  EXPECT_EQ(program.writes, std::vector<std::string>{"WebEnable=FALSE"});
  AsnAny text = {};
  text.asnType = ASN_OCTETSTRING;
  // The length of 1 leaves out the terminator, as SNMP strings are counted. The text "2" must work
  // just like the integer 2.
  char two[] = "2";
  text.asnValue.string.stream = reinterpret_cast<BYTE*>(two);
  text.asnValue.string.length = 1;
  EXPECT_EQ(Ask(SNMP_PDU_SET, Name({4, 0}), &text).status, SNMP_ERRORSTATUS_NOERROR);
  EXPECT_EQ(program.writes.back(), "WebEnable=TRUE");
  // A null value has neither a number nor a text to set, and it is refused as a bad value.
  AsnAny none = {};
  none.asnType = ASN_NULL;
  EXPECT_EQ(Ask(SNMP_PDU_SET, Name({4, 0}), &none).status, SNMP_ERRORSTATUS_BADVALUE);
  EXPECT_EQ(Ask(SNMP_PDU_SET, Name({5, 0}), &off).status, SNMP_ERRORSTATUS_NOSUCHNAME);
  bridge.Stop();  // the restarts run on the bridge's thread after each answer
  // Two SETs were accepted, the integer 1 and the text "2". The refused ones must not have caused
  // a restart.
  EXPECT_EQ(program.restarts, 2);
}

TEST_F(AgentFixture, TrapsReachTheService) {
  FakeProgram program;
  SnmpBridge bridge;
  ASSERT_TRUE(bridge.Start(oid_text_, program.hooks()));
  // All three are sent before any is fetched, so the agent has to hold them and hand them out in
  // the same order.
  const char* messages[] = {"Vexlanes is Up", "Alert: disk C: below 5%", "Vexlanes is Disabled"};
  for (const char* m : messages) EXPECT_EQ(bridge.ExchangeTrap(m), 0) << m;
  // One wait covers all three traps, since the loop below fetches them without waiting again.
  ASSERT_EQ(WaitForSingleObject(trap_event_, 10000), WAIT_OBJECT_0);
  struct Want {
    AsnInteger32 specific;
    const char* text;
  } wants[] = {{102, "102"}, {106, "106 Alert: disk C: below 5%"}, {105, "105"}};
  // The specific number is the one that begins the text: "106 Alert: disk C: below 5%" arrives as
  // 106. Each trap carries a single bind, named 1.0 under the product's identifier.
  for (const Want& w : wants) {
    AsnObjectIdentifier enterprise = {};
    AsnInteger32 generic = 0, specific = 0;
    AsnTimeticks stamp = 0;
    SnmpVarBindList binds = {};
    ASSERT_TRUE(trap_(&enterprise, &generic, &specific, &stamp, &binds)) << w.text;
    EXPECT_EQ(std::vector<UINT>(enterprise.ids, enterprise.ids + enterprise.idLength), oid_);
    EXPECT_EQ(generic, SNMP_GENERICTRAP_ENTERSPECIFIC);
    EXPECT_EQ(specific, w.specific);
    ASSERT_EQ(binds.len, 1u);
    EXPECT_EQ(std::vector<UINT>(binds.list[0].name.ids, binds.list[0].name.ids + binds.list[0].name.idLength),
              Name({1, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(binds.list[0].value.asnValue.string.stream),
                          binds.list[0].value.asnValue.string.length),
              w.text);
    // The agent allocated the bind, and the caller has to free it.
    vxsnmp::SystemSnmpApi().var_bind_list_free(&binds);
  }
  AsnObjectIdentifier enterprise = {};
  AsnInteger32 generic = 0, specific = 0;
  AsnTimeticks stamp = 0;
  SnmpVarBindList binds = {};
  // A fourth call finds nothing left and returns false, which tells the service to stop fetching.
  EXPECT_FALSE(trap_(&enterprise, &generic, &specific, &stamp, &binds));
}

// A bridge whose agent never answers, or holds the mutex for good: the
// trap is reported lost and the caller goes on.
TEST(SnmpBridgeWaits, AStuckAgentCostsOnlyTheTrap) {
  FakeProgram program;
  SnmpBridge bridge;
  // No agent is loaded for this number, so nothing takes the first trap.
  const std::string oid = "1.3.6.1.4.1.32473." + std::to_string(300000 + GetCurrentProcessId() % 100000);
  ASSERT_TRUE(bridge.Start(oid, program.hooks()));
  EXPECT_EQ(bridge.ExchangeTrap("Vexlanes is Up"), -1);  // nobody listens

  char name[64];
  vxsnmp::SnmpObjectName(vxsnmp::SnmpObject::kMutex, bridge.Instance(), name, sizeof name);
  HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // A mutex belongs to a thread, and a thread that owns it can take it again. It must therefore be
  // held by a second thread for the bridge to be shut out. The lambda captures nothing, so that it
  // can serve as a thread procedure, and receives what it needs through this struct.
  struct Holder {
    const char* name;
    HANDLE taken, release;
  } holder = {name, taken, release};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* h = static_cast<Holder*>(p);
        HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, h->name);
        WaitForSingleObject(mutex, INFINITE);
        SetEvent(h->taken);
        WaitForSingleObject(h->release, INFINITE);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        return 0;
      },
      &holder, 0, nullptr);
  // Without this wait the bridge could get the mutex first, and the -1 would again come from the
  // missing agent instead of from the held mutex.
  ASSERT_EQ(WaitForSingleObject(taken, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(bridge.ExchangeTrap("Vexlanes is Down"), -1);
  // The thread is let go and waited for before the handles are closed, because it still uses them
  // and the struct on this stack.
  SetEvent(release);
  WaitForSingleObject(thread, 10000);
  CloseHandle(thread);
  CloseHandle(taken);
  CloseHandle(release);
}

// An agent that answers a trap after the bridge stopped waiting: that late
// answer must not pass for the next trap, which nobody has taken.
TEST(SnmpBridgeWaits, ALateAnswerDoesNotPassForTheNextTrap) {
  FakeProgram program;
  SnmpBridge bridge;
  const std::string oid = "1.3.6.1.4.1.32473." + std::to_string(400000 + GetCurrentProcessId() % 100000);
  ASSERT_TRUE(bridge.Start(oid, program.hooks()));
  char name[64];
  // Opens the bridge's own response event, so that the test can play the agent that answers late.
  HANDLE answer = OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE,
                             vxsnmp::SnmpObjectName(vxsnmp::SnmpObject::kTrapResponse, bridge.Instance(), name,
                                                    sizeof name));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(bridge.ExchangeTrap("Vexlanes is Disabled"), -1);
  SetEvent(answer);  // the late answer to "Disabled"
  // The event is already set when this trap goes out. Unless the bridge clears it first, its wait
  // would end at once and report a trap as taken that nobody saw.
  EXPECT_EQ(bridge.ExchangeTrap("Vexlanes is Down"), -1);
  CloseHandle(answer);
  bridge.Stop();
}

// The agent against objects whose program never answers: a general error
// after a bounded wait, and the service goes on.
TEST_F(AgentFixture, AStuckProgramGivesAGeneralError) {
  char name[64];
  using vxsnmp::SnmpObject;
  // Creates all six shared objects in the program's place, with nobody waiting on the requests.
  // One name buffer serves them all: the elements of a braced list are evaluated in order, so each
  // object is created before the next name overwrites the buffer.
  HANDLE objects[] = {
      CreateMutexA(nullptr, FALSE, vxsnmp::SnmpObjectName(SnmpObject::kMutex, instance_, name, sizeof name)),
      CreateEventA(nullptr, FALSE, FALSE,
                   vxsnmp::SnmpObjectName(SnmpObject::kGetRequest, instance_, name, sizeof name)),
      CreateEventA(nullptr, FALSE, FALSE,
                   vxsnmp::SnmpObjectName(SnmpObject::kGetResponse, instance_, name, sizeof name)),
      CreateEventA(nullptr, FALSE, FALSE,
                   vxsnmp::SnmpObjectName(SnmpObject::kTrapRequest, instance_, name, sizeof name)),
      CreateEventA(nullptr, FALSE, FALSE,
                   vxsnmp::SnmpObjectName(SnmpObject::kTrapResponse, instance_, name, sizeof name)),
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SnmpSharedBlock),
                         vxsnmp::SnmpObjectName(SnmpObject::kMemory, instance_, name, sizeof name)),
  };
  for (HANDLE h : objects) ASSERT_NE(h, nullptr);
  EXPECT_EQ(Ask(SNMP_PDU_GET, Name({2, 0})).status, SNMP_ERRORSTATUS_GENERR);
  for (HANDLE h : objects) CloseHandle(h);
}

// Only the program's account, SYSTEM and the administrators are let in.
TEST(SnmpBridgeSecurity, ObjectsAdmitOnlyTheOwnerSystemAndAdministrators) {
  FakeProgram program;
  SnmpBridge bridge;
  const std::string oid = "1.3.6.1.4.1.32473." + std::to_string(500000 + GetCurrentProcessId() % 100000);
  ASSERT_TRUE(bridge.Start(oid, program.hooks()));

  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  // The account's SID is stored behind the TOKEN_USER in the same buffer, and User.Sid points to
  // it. The union provides the room, and it must stay alive as long as the SID is compared.
  union {
    TOKEN_USER user;
    BYTE bytes[256];
  } me;
  DWORD size = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, &me, sizeof me, &size));
  CloseHandle(token);
  BYTE system_sid[SECURITY_MAX_SID_SIZE], admins_sid[SECURITY_MAX_SID_SIZE];
  DWORD n1 = sizeof system_sid, n2 = sizeof admins_sid;
  ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system_sid, &n1));
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins_sid, &n2));

  char name[64];
  // Takes the mutex, one event of each exchange and the shared memory. READ_CONTROL is enough to
  // read an access list, but each kind of object needs its own open function.
  for (auto which : {vxsnmp::SnmpObject::kMutex, vxsnmp::SnmpObject::kGetRequest, vxsnmp::SnmpObject::kTrapResponse,
                     vxsnmp::SnmpObject::kMemory}) {
    vxsnmp::SnmpObjectName(which, bridge.Instance(), name, sizeof name);
    HANDLE h = which == vxsnmp::SnmpObject::kMutex    ? OpenMutexA(READ_CONTROL, FALSE, name)
               : which == vxsnmp::SnmpObject::kMemory ? OpenFileMappingA(READ_CONTROL, FALSE, name)
                                                      : OpenEventA(READ_CONTROL, FALSE, name);
    ASSERT_NE(h, nullptr) << name;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(GetSecurityInfo(h, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd),
              ERROR_SUCCESS)
        << name;
    // An object with a null access list is open to everyone, so it has to fail here and not pass
    // as a list without entries.
    ASSERT_NE(dacl, nullptr) << name;
    std::vector<bool> found(3, false);
    // Checks both directions: each entry must belong to one of the three accounts, and each
    // account must have an entry. The flags are set independently, so when the test runs as SYSTEM
    // one entry can count for two of them.
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      ACCESS_ALLOWED_ACE* ace = nullptr;
      ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
      EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE) << name;
      // The SID lies inside the entry itself and begins at this member.
      PSID sid = &ace->SidStart;
      const bool known = EqualSid(sid, system_sid) || EqualSid(sid, admins_sid) || EqualSid(sid, me.user.User.Sid);
      EXPECT_TRUE(known) << name << " admits an account it should not";
      found[0] = found[0] || EqualSid(sid, system_sid);
      found[1] = found[1] || EqualSid(sid, admins_sid);
      found[2] = found[2] || EqualSid(sid, me.user.User.Sid);
    }
    EXPECT_EQ(found, std::vector<bool>(3, true)) << name;
    // The access list lies within the descriptor, so this one call releases both.
    LocalFree(sd);
    CloseHandle(h);
  }
}

}  // namespace
