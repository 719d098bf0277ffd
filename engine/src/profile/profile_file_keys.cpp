// The [Profile] key table (see profile_file_keys.h).
#include "profile_file_keys.h"

#include "analysis_profile.h"

// Windows.h has a TEXT of its own; this table needs it only here.
#undef TEXT
// The key text is made from the field name itself (#field), so renaming one of these members of
// AnalysisProfile also renames its key, and values in existing files would no longer be found. The
// offset and size let the reader and writer reach the field through a plain char pointer.
#define TEXT(field, limit) {#field, ProfileKeyKind::Text, offsetof(AnalysisProfile, field), sizeof(AnalysisProfile::field), limit, false}
// Sets homePage, which makes ReadProfileSection pass over the field when the file holds a
// HomePageName.
#define HOME_TEXT(field, limit) {#field, ProfileKeyKind::Text, offsetof(AnalysisProfile, field), sizeof(AnalysisProfile::field), limit, true}
#define SCRAMBLED(field, limit) {#field, ProfileKeyKind::Scrambled, offsetof(AnalysisProfile, field), sizeof(AnalysisProfile::field), limit, false}
// Differs from SCRAMBLED only when read; the writer scrambles both kinds in the same way.
#define SECRET(field, limit) {#field, ProfileKeyKind::Secret, offsetof(AnalysisProfile, field), sizeof(AnalysisProfile::field), limit, false}
#define NUMBER(field) {#field, ProfileKeyKind::Number, offsetof(AnalysisProfile, field), sizeof(AnalysisProfile::field), 0, false}
#define FLAG(field) {#field, ProfileKeyKind::Flag, offsetof(AnalysisProfile, field), sizeof(AnalysisProfile::field), 0, false}

// The Servers entry has no field of its own: its key is empty and its offset and size are 0, so
// both walkers must branch on the kind before they use those values.
const ProfileKey kProfileKeys[] = {
    TEXT(Description, PROFILE_DESCRIPTION_LEN - 1),
    {"", ProfileKeyKind::Servers, 0, 0, 0, false},
    FLAG(DontShowOverlapMsg),
    TEXT(ReportSaveToPath, 254),
    TEXT(LogOwner, 98),
    HOME_TEXT(HomePageDefaults, 258),
    HOME_TEXT(HomePageBaseDir, 258),
    SCRAMBLED(HomePageUsername, 39),
    SCRAMBLED(HomePagePassword, 39),
    // Connection texts may hold PWD=.
    SECRET(ODBCDataSource, 299),
    SECRET(ODBCBrisklane, 299),
    TEXT(BrisklaneRepository, 258),
    NUMBER(DNSLookup),
    NUMBER(OverrideMultiHome),
    NUMBER(BrisklaneFlag),
    NUMBER(RealtimeAnalysis),
    NUMBER(IncrementalUpdate),
    NUMBER(RealtimeReportFrequency),
    NUMBER(RealtimeReportInterval),
    NUMBER(RealtimeReports),
    NUMBER(LogFileFormat),
};

const size_t kProfileKeyCount = sizeof kProfileKeys / sizeof kProfileKeys[0];

// SetNumber and NumberOf pick the integer type from the size alone and treat any size other than 1
// or 2 as a 4-byte signed number. A field of another width would be copied wrongly.
static_assert(sizeof(AnalysisProfile::DontShowOverlapMsg) == 4 && sizeof(AnalysisProfile::DNSLookup) == 1 &&
                  sizeof(AnalysisProfile::BrisklaneFlag) == 2 && sizeof(AnalysisProfile::RealtimeReportFrequency) == 2,
              "number widths the table reads and writes");
