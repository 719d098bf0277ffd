/*
 * The module protocol: the contract between VEXLANE and its plug-in modules.
 *
 * Every module exports InitializeSupportLibrary, SupplyCallback and
 * IsFunctionSupported. The host asks IsFunctionSupported for numbered module
 * functions and hands the module its numbered callbacks through
 * SupplyCallback. PROFILE and SCHEDULE_EVENT are the two records that cross
 * the boundary; both are allocated, filled and freed by their module, and
 * they live only in memory (a module's files hold its own layouts), so they
 * carry real pointers and time_t.
 *
 * Numbers are only ever appended; a number once given keeps its meaning.
 */
#ifndef VX_PROTOCOL_H
#define VX_PROTOCOL_H

#include <windows.h>
#include <time.h>

/* One calling convention for everything in this header. */
#define VX_PROTOCOL_CALL WINAPI

#ifdef __cplusplus
extern "C" {
#endif

/* Files the host loads as modules from its program folder, and the names of
   the three exports every module has (bound by name). */
#define VX_MODULE_FILE_PATTERN "vxm*.dll"
#define VX_EXPORT_INITIALIZE "InitializeSupportLibrary"
#define VX_EXPORT_SUPPLY_CALLBACK "SupplyCallback"
#define VX_EXPORT_IS_FUNCTION_SUPPORTED "IsFunctionSupported"

/* Module kinds. The host keeps its module list sorted by kind. */
typedef enum ModuleKind {
  MK_WebLog = 1,   /* vxm_log,  "Web Log Analysis" */
  MK_Link = 2,     /* vxm_link, "Link Analysis" */
  MK_Proxy = 3,    /* VXM_PROX, "Proxy Analysis" */
  MK_Alerting = 4  /* vxm_alrt, "Alerting && Monitoring" */
} ModuleKind;

/* Results of module functions and host callbacks. */
typedef enum ModuleResultCode {
  MR_Done = 1,       /* done, found, taken */
  MR_NotMine = 2,    /* offer to the next module */
  MR_Failed = 3,     /* failed or not found */
  MR_Cancelled = 4,  /* the user cancelled (also a cancelled dialog) */
  MR_EndOfList = 5,  /* end of an enumeration */
  MR_NothingToDo = 6,
  MR_Cancel = 7      /* answer of HostRealtimeProgress: the user asked to stop */
} ModuleResultCode;

/* When a scheduled event repeats. */
typedef enum ScheduleUnit {
  SU_Minutes = 0,
  SU_Hours = 1,
  SU_Days = 2,
  SU_Weeks = 3,
  SU_Months = 4,
  SU_Once = 5
} ScheduleUnit;

#define VX_PROFILE_NAME_LEN 80
#define VX_PROFILE_TEXT_LEN 260
#define VX_SCHEDULE_MODULE_PART_LEN 1186
#define VX_MODULE_DISPLAY_NAME_LEN 100

/* The module-owned profile record that the host lists and passes back. */
typedef struct PROFILE {
  INT32 Version;                          /* module's own */
  INT32 Kind;                             /* ModuleKind of the owning module */
  char Name[VX_PROFILE_NAME_LEN];         /* display name */
  char Detail[VX_PROFILE_TEXT_LEN];       /* second column of the panel list */
  char ModuleText1[VX_PROFILE_TEXT_LEN];  /* module's own */
  char ModuleText2[VX_PROFILE_TEXT_LEN];  /* web-log module: profile file name */
  INT32 ListSize;                         /* a number with its unit (log size) */
  time_t ListStart;                       /* shown as UTC date and time; 0 = none */
  time_t ListEnd;
  INT32 Running;                          /* 1 = the profile is active */
  INT32 Realtime;                         /* nonzero = real-time analysis is on */
  void* ModuleProfile;                    /* the module's own profile object */
} PROFILE;

/* The module-owned scheduled-event record: the module part, then the host's
   scheduling fields. */
typedef struct SCHEDULE_EVENT {
  PROFILE* Profile;                                  /* the profile the event runs */
  unsigned char ModulePart[VX_SCHEDULE_MODULE_PART_LEN];  /* host never reads it */
  time_t NextRun;                                    /* UTC seconds */
  INT32 Unit;                                        /* ScheduleUnit */
  INT32 Count;                                       /* units per period */
  INT32 Active;                                      /* 1 = the event will run */
  INT32 DeleteAfterRun;                              /* one-shot: removed after its run */
  INT32 RunNow;                                      /* run at the next check */
  INT32 Realtime;                                    /* drives a real-time analysis */
  INT_PTR ModuleKey;                                 /* found by HostFindScheduledEvent */
} SCHEDULE_EVENT;

/* Module function numbers, asked through IsFunctionSupported. */
typedef enum ModuleFunction {
  FN_PSL_GenerateReport = 1,
  FN_VXM_EditProfile = 2,
  FN_VXM_DeleteProfile = 3,
  FN_VXM_CopyProfile = 4,
  FN_VXM_FindProfile = 5,
  FN_VXM_Reserved6 = 6,
  FN_PSL_EditScheduledEvent = 7,
  FN_PSL_DeleteScheduledEvent = 8,
  FN_PSL_FindScheduledEvent = 9,
  FN_VXM_Reserved10 = 10,
  FN_PSL_StartScheduledEvent = 11,
  FN_VXM_UpdatePanel = 12,
  FN_VXM_UpdateRealtime = 13,
  FN_VXM_ShutDown = 14,
  FN_VXM_ViewProfileLog = 15,
  FN_VXM_Reserved16 = 16,
  FN_VXM_EditIntranet = 17,
  FN_VXM_EditAdViews = 18,
  FN_VXM_AutoDetectProfiles = 19,
  FN_VXM_RunBatchCommand = 20,
  FN_VXM_MaintainDatabase = 21,
  FN_VXM_CreateOptionDialog = 22,
  FN_VXM_CloseOptionDialog = 23,
  FN_VXM_AbortRealtime = 24,
  FN_VXM_OnRemoteRequest = 25,
  FN_VXM_GetProfileHelp = 26,
  FN_VXM_Reserved27 = 27,
  FN_VXM_RefreshProfile = 28,
  FN_VXM_GetMainListText = 29,
  FN_VXM_IsShutDownOK = 30,
  FN_VXM_CompareFunc = 31,
  FN_VXM_StartService = 32,
  FN_VXM_GetOptionPageInfo = 33,
  FN_VXM_IsHiddenFromPanel = 34,
  FN_VXM_OnPanelCommand = 35,
  FN_VXM_RunProfileAction = 36,
  FN_VXM_IsClusterProfile = 37,
  FN_VXM_ViewLog = 38,
  FN_VXM_RunPanelAction = 39
} ModuleFunction;

/* Host callback numbers, handed to SupplyCallback. */
typedef enum HostCallback {
  CB_HostSetStatusLine1 = 1,
  CB_HostSetStatusLine2 = 2,
  CB_HostSetStatusLine3 = 3,
  CB_HostSetProgressPosition = 4,
  CB_HostNoOp = 5,
  CB_HostCheckProfileName = 6,
  CB_HostSetSplashText = 7,
  CB_HostFindProfile = 8,
  CB_HostAddScheduledEvent = 9,
  CB_HostRealtimeProgress = 10,
  CB_HostFindScheduledEvent = 11,
  CB_HostDeleteScheduledEvent = 12,
  CB_HostAddProfile = 13,
  CB_HostSetRefreshFlags = 14,
  CB_StartScript = 15,
  CB_HostQuit = 16,
  CB_SendSnmpTrap = 17
} HostCallback;

/* The untyped forms in which functions cross the boundary; callers cast to
   the typed prototype of the number (below) before calling. */
typedef INT_PTR(VX_PROTOCOL_CALL* VxModuleProc)(void);
typedef INT_PTR(VX_PROTOCOL_CALL* VxHostProc)(void);

/* The three exports of every module. InitializeSupportLibrary gets the
   service logon token (0 when interactive), reports two words the host keeps
   but never reads, its kind and its display name, and answers nonzero to be
   loaded. The host hands out every callback and ignores SupplyCallback's
   answer. IsFunctionSupported answers a function or 0. */
typedef BOOL(VX_PROTOCOL_CALL* InitializeSupportLibraryProc)(HANDLE logon_token, INT32* info_a,
                                                             INT32* info_b, INT32* kind,
                                                             char display_name[VX_MODULE_DISPLAY_NAME_LEN]);
typedef INT_PTR(VX_PROTOCOL_CALL* SupplyCallbackProc)(INT32 number, VxHostProc callback);
typedef VxModuleProc(VX_PROTOCOL_CALL* IsFunctionSupportedProc)(INT32 number);

/* Typed prototypes of the module functions. */
typedef INT_PTR(VX_PROTOCOL_CALL* PSL_GenerateReportProc)(HWND owner, PROFILE* profile, INT32 mode);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_EditProfileProc)(HWND owner, PROFILE* profile, PROFILE** out);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_DeleteProfileProc)(HWND owner, PROFILE* profile);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_CopyProfileProc)(HWND owner, PROFILE* profile, PROFILE** out);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_FindProfileProc)(HWND owner, PROFILE* previous, PROFILE* old_at_position,
                                                       PROFILE** out);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_ReservedProc)(void);
typedef INT_PTR(VX_PROTOCOL_CALL* PSL_EditScheduledEventProc)(HWND owner, SCHEDULE_EVENT* event,
                                                              SCHEDULE_EVENT** out);
typedef INT_PTR(VX_PROTOCOL_CALL* PSL_DeleteScheduledEventProc)(HWND owner, SCHEDULE_EVENT* event);
typedef INT_PTR(VX_PROTOCOL_CALL* PSL_FindScheduledEventProc)(HWND owner, SCHEDULE_EVENT* previous,
                                                              SCHEDULE_EVENT** out);
typedef INT_PTR(VX_PROTOCOL_CALL* PSL_StartScheduledEventProc)(HWND owner, SCHEDULE_EVENT* event);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_UpdatePanelProc)(HWND info, PROFILE* selected, PROFILE* previous,
                                                       INT32 step);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_UpdateRealtimeProc)(HWND owner, PROFILE* profile);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_ShutDownProc)(void);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_ViewProfileLogProc)(HWND owner, PROFILE* profile);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_OwnerOnlyProc)(HWND owner); /* 17, 18, 19, 21, 38 */
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_RunBatchCommandProc)(HWND owner, const char* line);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_CreateOptionDialogProc)(HWND frame, HBITMAP* tab_bitmap, RECT* bitmap_rect,
                                                              char* title, char* help);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_CloseOptionDialogProc)(INT32 ok);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_AbortRealtimeProc)(HWND owner, INT_PTR argument);
/* request: the web server's request object, or for a text that begins with
   "~" the event's ModuleKey. */
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_OnRemoteRequestProc)(const char* text, INT_PTR request);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_GetProfileHelpProc)(INT32 function, INT32 size); /* returns const char* */
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_RefreshProfileProc)(HWND owner, PROFILE* profile);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_GetMainListTextProc)(PROFILE* profile, char* out, INT32 size);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_NoArgsProc)(void); /* 30, 32, 34 */
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_CompareFuncProc)(PROFILE* a, PROFILE* b, INT32 column);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_GetOptionPageInfoProc)(char* text1, char* text2, char* text3);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_OnPanelCommandProc)(UINT message, WPARAM wparam, LPARAM lparam);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_RunProfileActionProc)(HWND owner, PROFILE* profile, INT32 action);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_IsClusterProfileProc)(PROFILE* profile);
typedef INT_PTR(VX_PROTOCOL_CALL* VXM_RunPanelActionProc)(HWND owner, INT32 action);

/* Typed prototypes of the host callbacks. */
typedef INT_PTR(VX_PROTOCOL_CALL* HostTextProc)(const char* text); /* 1, 2, 3, 7, 17 */
typedef INT_PTR(VX_PROTOCOL_CALL* HostSetProgressPositionProc)(INT32 position);
typedef INT_PTR(VX_PROTOCOL_CALL* HostNoArgsProc)(void); /* 5, 16 */
typedef INT_PTR(VX_PROTOCOL_CALL* HostCheckProfileNameProc)(PROFILE* candidate, PROFILE* skip);
typedef INT_PTR(VX_PROTOCOL_CALL* HostFindProfileProc)(void* key, PROFILE** out);
typedef INT_PTR(VX_PROTOCOL_CALL* HostScheduledEventProc)(SCHEDULE_EVENT* event); /* 9, 12 */
typedef INT_PTR(VX_PROTOCOL_CALL* HostRealtimeProgressProc)(PROFILE* profile, const char* text, INT32 count,
                                                            INT32 percent, INT32 rate);
typedef INT_PTR(VX_PROTOCOL_CALL* HostFindScheduledEventProc)(INT_PTR key, SCHEDULE_EVENT** out);
typedef INT_PTR(VX_PROTOCOL_CALL* HostAddProfileProc)(PROFILE* profile);
typedef INT_PTR(VX_PROTOCOL_CALL* HostSetRefreshFlagsProc)(INT32 redraw, INT32 rebuild, INT32 refresh);
typedef INT_PTR(VX_PROTOCOL_CALL* StartScriptProc)(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5,
                                                   INT_PTR a6, INT_PTR a7, INT_PTR a8, INT_PTR a9);

/* The function numbers the host asks at load, in this order; one slot each
   (37 is asked only at call time). */
#define VX_MODULE_SLOT_COUNT 38
#define VX_MODULE_SLOT_ORDER                                                                      \
  { 1, 2, 3, 4, 6, 5, 28, 7, 8, 10, 9, 11, 13, 15, 16, 17, 18, 19, 12, 14, 20, 21, 24, 22, 23, 25, \
    26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 38, 39 }

/* The order in which the host hands out its callbacks. A module may keep two
   numbers in one place and rely on the later one overwriting the earlier
   (10 before 13). */
#define VX_CALLBACK_COUNT 17
#define VX_CALLBACK_ORDER { 5, 1, 2, 3, 4, 6, 7, 8, 11, 9, 10, 12, 13, 14, 15, 16, 17 }

#ifdef __cplusplus
}  /* extern "C" */

/* How a module declares its exports: VX_MODULE_EXPORT BOOL VX_PROTOCOL_CALL
   InitializeSupportLibrary(...). */
#define VX_MODULE_EXPORT extern "C" __declspec(dllexport)

/* Binding by number with the compiler checking the prototype. */
template <int N> struct ModuleFunctionType;
#define VX_FN_TYPE(n, T) template <> struct ModuleFunctionType<n> { using type = T; };
VX_FN_TYPE(1, PSL_GenerateReportProc)
VX_FN_TYPE(2, VXM_EditProfileProc)
VX_FN_TYPE(3, VXM_DeleteProfileProc)
VX_FN_TYPE(4, VXM_CopyProfileProc)
VX_FN_TYPE(5, VXM_FindProfileProc)
VX_FN_TYPE(6, VXM_ReservedProc)
VX_FN_TYPE(7, PSL_EditScheduledEventProc)
VX_FN_TYPE(8, PSL_DeleteScheduledEventProc)
VX_FN_TYPE(9, PSL_FindScheduledEventProc)
VX_FN_TYPE(10, VXM_ReservedProc)
VX_FN_TYPE(11, PSL_StartScheduledEventProc)
VX_FN_TYPE(12, VXM_UpdatePanelProc)
VX_FN_TYPE(13, VXM_UpdateRealtimeProc)
VX_FN_TYPE(14, VXM_ShutDownProc)
VX_FN_TYPE(15, VXM_ViewProfileLogProc)
VX_FN_TYPE(16, VXM_ReservedProc)
VX_FN_TYPE(17, VXM_OwnerOnlyProc)
VX_FN_TYPE(18, VXM_OwnerOnlyProc)
VX_FN_TYPE(19, VXM_OwnerOnlyProc)
VX_FN_TYPE(20, VXM_RunBatchCommandProc)
VX_FN_TYPE(21, VXM_OwnerOnlyProc)
VX_FN_TYPE(22, VXM_CreateOptionDialogProc)
VX_FN_TYPE(23, VXM_CloseOptionDialogProc)
VX_FN_TYPE(24, VXM_AbortRealtimeProc)
VX_FN_TYPE(25, VXM_OnRemoteRequestProc)
VX_FN_TYPE(26, VXM_GetProfileHelpProc)
VX_FN_TYPE(27, VXM_ReservedProc)
VX_FN_TYPE(28, VXM_RefreshProfileProc)
VX_FN_TYPE(29, VXM_GetMainListTextProc)
VX_FN_TYPE(30, VXM_NoArgsProc)
VX_FN_TYPE(31, VXM_CompareFuncProc)
VX_FN_TYPE(32, VXM_NoArgsProc)
VX_FN_TYPE(33, VXM_GetOptionPageInfoProc)
VX_FN_TYPE(34, VXM_NoArgsProc)
VX_FN_TYPE(35, VXM_OnPanelCommandProc)
VX_FN_TYPE(36, VXM_RunProfileActionProc)
VX_FN_TYPE(37, VXM_IsClusterProfileProc)
VX_FN_TYPE(38, VXM_OwnerOnlyProc)
VX_FN_TYPE(39, VXM_RunPanelActionProc)
#undef VX_FN_TYPE

template <int N> struct HostCallbackType;
#define VX_CB_TYPE(n, T) template <> struct HostCallbackType<n> { using type = T; };
VX_CB_TYPE(1, HostTextProc)
VX_CB_TYPE(2, HostTextProc)
VX_CB_TYPE(3, HostTextProc)
VX_CB_TYPE(4, HostSetProgressPositionProc)
VX_CB_TYPE(5, HostNoArgsProc)
VX_CB_TYPE(6, HostCheckProfileNameProc)
VX_CB_TYPE(7, HostTextProc)
VX_CB_TYPE(8, HostFindProfileProc)
VX_CB_TYPE(9, HostScheduledEventProc)
VX_CB_TYPE(10, HostRealtimeProgressProc)
VX_CB_TYPE(11, HostFindScheduledEventProc)
VX_CB_TYPE(12, HostScheduledEventProc)
VX_CB_TYPE(13, HostAddProfileProc)
VX_CB_TYPE(14, HostSetRefreshFlagsProc)
VX_CB_TYPE(15, StartScriptProc)
VX_CB_TYPE(16, HostNoArgsProc)
VX_CB_TYPE(17, HostTextProc)
#undef VX_CB_TYPE

/* Typed view of an untyped module function: as_module_function<5>(p). */
template <int N> inline typename ModuleFunctionType<N>::type as_module_function(VxModuleProc p) {
  return reinterpret_cast<typename ModuleFunctionType<N>::type>(reinterpret_cast<void*>(p));
}
template <int N> inline typename HostCallbackType<N>::type as_host_callback(VxHostProc p) {
  return reinterpret_cast<typename HostCallbackType<N>::type>(reinterpret_cast<void*>(p));
}
template <int N> inline VxHostProc to_host_proc(typename HostCallbackType<N>::type p) {
  return reinterpret_cast<VxHostProc>(reinterpret_cast<void*>(p));
}
template <int N> inline VxModuleProc to_module_proc(typename ModuleFunctionType<N>::type p) {
  return reinterpret_cast<VxModuleProc>(reinterpret_cast<void*>(p));
}
#endif /* __cplusplus */

#endif /* VX_PROTOCOL_H */
