// The link report's run: classify the database, copy the templates and
// pictures into the report folder, fill their language and style
// placeholders, build the contents page, write the four pages, then open
// the report or send it.
#include <cstring>
#include <memory>
#include <string>

#include "link_db_format.h"
#include "link_module.h"
#include "link_report.h"
#include "link_report_run.h"
#include "link_scan_res.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_text.h"

namespace vxlink {
namespace {

// Produces a link report from start to finish behind one exported function, which sets up the
// progress display, hands the work to Generate and tidies the folder afterwards. Generate writes
// fresh record classes back to the database file, then, if a report was asked for, turns the file
// table into destination paths that the later page, browser and sending steps reuse. The order
// matters: a page is copied before its placeholders are filled, and filled before the template
// processor rewrites it in place. This flag is the shared cancel signal, polled between steps and
// also handed to the template processor through the context.
volatile LONG g_cancel = 0;

// The kind decides how a row's destination name is formed and, for the page kinds, which path
// variable Generate keeps for the later steps.
enum FileKind { kImage = 1, kBody = 2, kLoader = 3, kToc = 4, kThumbs = 5, kSummary = 6, kNotFound = 7, kLogo = 8,
                kBackground = 9 };
struct FileRow {
  int kind;
  const char* ext;
  const char* source;
};
// Row positions carry meaning. Row 3 must stay the loader, because the default report name is
// taken from it: LOADER.VAR gives LOADER.HTM. Rows 0 to 29 go along with an upload or mail, while
// rows 30 and 31 hold a folder prefix to which the style's logo or background name is added.
const FileRow kFiles[32] = {
    {kBody, "HTM", "TEMPLATE\\TEMPLATE.VAR"},   {kThumbs, "HTM", "TEMPLATE\\THUMBS.VAR"},
    {kSummary, "HTM", "TEMPLATE\\SUMMARY.VAR"}, {kLoader, "HTM", "TEMPLATE\\LOADER.VAR"},
    {kToc, "HTM", "TEMPLATE\\INDEX.VAR"},       {kNotFound, "", "TEMPLATE\\NOTFOUND.HTM"},
    {kImage, "", "IMAGES\\BLANK.GIF"},          {kImage, "", "IMAGES\\BROKENLK.GIF"},
    {kImage, "", "IMAGES\\BROKENPG.GIF"},       {kImage, "", "IMAGES\\ERROR.GIF"},
    {kImage, "", "IMAGES\\ERRORS.JPG"},         {kImage, "", "IMAGES\\FILE.GIF"},
    {kImage, "", "IMAGES\\GENERAL.GIF"},        {kImage, "", "IMAGES\\GENERAL.JPG"},
    {kImage, "", "IMAGES\\GRAPHIC.GIF"},        {kImage, "", "IMAGES\\IMAGES.JPG"},
    {kImage, "", "IMAGES\\IMPROVE.JPG"},        {kImage, "", "IMAGES\\LINK.GIF"},
    {kImage, "", "IMAGES\\DOZAZADO.GIF"},       {kImage, "", "IMAGES\\NEWEST.GIF"},
    {kImage, "", "IMAGES\\OK.GIF"},             {kImage, "", "IMAGES\\OLDEST.GIF"},
    {kImage, "", "IMAGES\\OTHER.GIF"},          {kImage, "", "IMAGES\\SLOWEST.GIF"},
    {kImage, "", "IMAGES\\STATS.GIF"},          {kImage, "", "IMAGES\\STATS.JPG"},
    {kImage, "", "IMAGES\\SUGGEST.GIF"},        {kImage, "", "IMAGES\\SYNTAX.GIF"},
    {kImage, "", "IMAGES\\UNVERIF.GIF"},        {kImage, "", "IMAGES\\VXLOGOSS.GIF"},
    {kLogo, "", "..\\BASE\\IMAGES\\"},          {kBackground, "", "..\\BASE\\IMAGES\\"},
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string Join(const std::string& folder, const std::string& name) {
  char out[VXUI_PATH_LEN];
  VXUI_ConstructFullFilename(folder.c_str(), name.c_str(), out);
  return out;
}
// The colon counts as a separator too, so C:links.htm gives links.htm. Folder does not cut there
// and returns an empty string for the same text, which Generate replaces with the data folder.
std::string FileName(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}
std::string Folder(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? "" : path.substr(0, cut);
}
std::string WithoutExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// A plain file name: no folder, drive, stream, parent or device.
bool PlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("\\/:*?\"<>|") != std::string::npos) return false;
  // Windows reserves device names whatever their case or extension, so both are taken away first:
  // NUL.RPL is compared as nul and refused.
  std::string base = Lower(WithoutExtension(name));
  static const char* const kDevices[] = {"con", "prn", "aux", "nul", "com1", "com2", "com3", "com4",
                                         "lpt1", "lpt2", "lpt3"};
  for (const char* d : kDevices)
    if (base == d) return false;
  return true;
}

// Both handles may be null; Step and Text then do nothing and the run goes on without a display.
// The own flag records that the entry function opened the window and so has to destroy it.
struct Progress {
  HWND window = nullptr, status = nullptr;
  bool own = false;
  void Step(int position) {
    if (window) SendMessageA(window, VXUI_PROGRESS_SETPOS, position, 0);
  }
  void Text(const std::string& text) {
    if (!status) return;
    SetWindowTextA(status, text.c_str());
    // Paints the new text at once, ahead of the long step that usually follows on this same
    // thread.
    UpdateWindow(status);
  }
};

bool Cancelled() {
  // Comes before the flag is read, so that a cancel arriving while messages are handled counts in
  // this same call.
  VXUI_MyPeekMessage();
  return g_cancel != 0;
}

// The report's own language wins if it is a plain name and its .RPL file exists in the module's
// TEMPLATE folder. Otherwise the INI's [Language] Report key decides, with ENGLISH when that key
// is absent or not a plain name. With GERMAN chosen but no GERMAN.RPL on disk, the INI's language
// is used.
std::string LanguageFile(const LinkAnalysisDataStruct* data) {
  std::string folder = Join(data->moduleFolder, "TEMPLATE");
  std::string lang = data->reportLanguage;
  if (lang.empty() || _stricmp(lang.c_str(), "(Default)") == 0 || !PlainFileName(lang + ".RPL")) lang = "";
  std::string file = lang.empty() ? "" : Join(folder, lang + ".RPL");
  if (file.empty() || GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
    char def[256] = "";
    GetPrivateProfileStringA("Language", "Report", "ENGLISH", def, sizeof def, data->iniPath);
    if (!PlainFileName(std::string(def) + ".RPL")) strcpy(def, "ENGLISH");
    file = Join(folder, std::string(def) + ".RPL");
  }
  return file;
}

// The text to show arrives as the creation parameter. The dialog destroys itself on its first
// timer message, so whoever created it must check that the window still exists before destroying
// it.
INT_PTR CALLBACK WaitDialogProc(HWND dialog, UINT message, WPARAM, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextA(dialog, IDT_WAIT_TEXT, reinterpret_cast<const char*>(lparam));
      VXUI_CenterDialog(dialog);
      VXUI_SetTimerEx(dialog, 10000, 3000);
      return TRUE;
    case WM_TIMER:
      VXUI_KillTimerEx(dialog, 10000);
      DestroyWindow(dialog);
      return TRUE;
  }
  return FALSE;
}

// Returns 1 when the run is complete and 0 on a failure or a cancel. Progress runs from 1 to 11:
// classified 1, database written 2, the four language passes 3 to 6, contents page 7, the four
// template passes 8 to 11. The entry function sets the bar's range to match, so a new step means
// changing both.
int Generate(HWND owner, LinkAnalysisDataStruct* data, Progress& progress, ReportDb& db, ReportContext& ctx) {
  int terminated = 0;
  if (!VXLA_CheckDatabaseVersion(data, kDatabaseVersion, 0, &terminated)) {
    LinkModule_ReportError(data, "Invalid or out-of-date database version.");
    return 0;
  }
  std::string header;
  if (!ReportDb_Load(data, &db, &header)) return 0;
  // ReportDb_Load succeeds on a short file too, with whatever part of the header there was. A
  // header below full size therefore means there was no room for records, while a full one means a
  // database that holds none.
  if (db.size() == 0) {
    LinkModule_ReportError(data, header.size() < kHeaderSize ? "No data found inside the database file."
                                                              : "Couldn't find any links on the specified URL...");
    return 0;
  }
  data->pageCount = static_cast<int32_t>(db.size());
  ctx.data = data;
  ctx.db = &db;
  ctx.list = ReportListState();
  ctx.cancel = &g_cancel;
  ctx.status = progress.status;
  progress.Text("Summarizing...");
  LinkReport_Classify(&db, &ctx.stats);
  if (Cancelled()) return 0;
  progress.Step(1);

  // The classes become part of the database.
  std::string block = header;
  block.append(reinterpret_cast<const char*>(db.recs.data()), db.recs.size() * kRecordSize);
  // Records go back with the file's own list words, which loading replaced
  // by positions and counts; restore those from the file's copy.
  {
    HGLOBAL handle = nullptr;
    DWORD size = 0;
    const char* old = static_cast<const char*>(VXUI_ReadEntireFile(data->datPath, &handle, &size));
    // The sizes must agree exactly before the loop indexes the file's copy by record. They differ
    // if the file changed since loading, or if it ends in a partial record, which loading leaves
    // out.
    if (!old || size != block.size()) {
      if (handle) VXUI_UnlockAndFree(&handle);
      return 0;
    }
    for (uint32_t i = 0; i < db.size(); ++i) {
      auto* mine = reinterpret_cast<LinkPageRecord*>(&block[kHeaderSize + i * kRecordSize]);
      const auto* file = reinterpret_cast<const LinkPageRecord*>(old + kHeaderSize + i * kRecordSize);
      // Just these three fields are taken back from the file. What classification set in the
      // record, such as classes, reference counts, page sizes and first-redirect statuses, is what
      // gets written. The records in db keep their positions, which the template passes still
      // need.
      mine->index = file->index;
      mine->parentsCount = file->parentsCount;
      mine->childrenCount = file->childrenCount;
    }
    VXUI_UnlockAndFree(&handle);
  }
  if (!VXUI_WriteEntireFile(data->datPath, block.data(), static_cast<DWORD>(block.size()))) return 0;
  if (Cancelled()) return 0;
  progress.Step(2);
  // A run without a report request ends here as a success: its result is the updated database.
  if (!(data->flags & LINK_REPORT_ASKED)) return 1;

  // Where the report goes.
  std::string folder = data->dataFolder;
  std::string dest = data->destination;
  std::string file_name, mail_address;
  if (dest.empty()) dest = Join(folder, WithoutExtension(FileName(kFiles[3].source)) + ".HTM");
  // Kind 0 is a local file, 1 an FTP target and 3 a mail address. Kinds 1 and 3 leave folder at
  // the data folder, so the report is built there first and then sent.
  switch (data->destinationKind) {
    case 0:
      if (_strnicmp(dest.c_str(), "file://", 7) == 0) dest.erase(0, dest.size() > 7 ? 8 : 7);
      folder = Folder(dest);
      file_name = FileName(dest);
      break;
    case 1:
      if (_strnicmp(dest.c_str(), "ftp://", 6) == 0) dest.erase(0, 6);
      file_name = FileName(dest);
      break;
    case 3: {
      // A file name may follow the address after a slash, or after a backslash if there is no
      // slash. Without either, the whole text is the address and the empty file name becomes
      // REPORT.HTM below.
      size_t cut = dest.find('/');
      if (cut == std::string::npos) cut = dest.find('\\');
      if (cut != std::string::npos) {
        file_name = dest.substr(cut + 1);
        mail_address = dest.substr(0, cut);
      } else {
        mail_address = dest;
      }
      break;
    }
  }
  if (folder.empty()) folder = data->dataFolder;
  // The name of a sent report comes from outside the folder: a plain name.
  if (file_name.empty() || (data->destinationKind != 0 && !PlainFileName(file_name))) file_name = "REPORT.HTM";
  // The backslash is added because LinkReport_EnsureFolder cuts at the last one; without it,
  // C:\out would be checked as C: alone.
  if (!LinkReport_EnsureFolder(owner, (folder + "\\").c_str(), data->unattended)) return 0;

  // The pages are named in lower case; links to them must be too.
  ctx.prefix = Lower(WithoutExtension(file_name));
  ctx.title = data->reportTitle;
  char local[VXUI_PATH_LEN];
  VXUI_GetLocalDirectory(nullptr, local);
  std::string style_ini = Join(local, "Style.ini");
  // No style named: the style settings' defaults.
  const char* style = data->reportStyle[0] ? data->reportStyle : "(Default)";
  ctx.tocWidth = GetPrivateProfileIntA(style, "TOC Width", 20, style_ini.c_str());
  char logo[260] = "", background[260] = "";
  GetPrivateProfileStringA(style, "Logo Filename", "", logo, sizeof logo, style_ini.c_str());
  GetPrivateProfileStringA(style, "Background Filename", "", background, sizeof background, style_ini.c_str());
  // Style names pictures in the program's picture folder, nothing else.
  if (logo[0] && !PlainFileName(logo)) logo[0] = 0;
  if (background[0] && !PlainFileName(background)) background[0] = 0;

  // Indexed like kFiles. The logo and background entries stay empty when the style names no usable
  // picture.
  std::string dests[32];
  std::string loader, body, thumbs, summary, toc;
  for (int i = 0; i < 32; ++i) {
    const FileRow& row = kFiles[i];
    std::string source = row.source;
    // The page names are derived from this text, hence the lower case. The loader is left out
    // because it is saved under the user's own file name, in the case it was given.
    if (row.kind != kLoader) source = Lower(source);
    std::string src = Join(data->moduleFolder, source);
    std::string name = FileName(source);
    std::string to;
    switch (row.kind) {
      case kImage:
      case kNotFound: to = Join(folder, name); break;
      case kLoader: to = Join(folder, file_name); break;
      case kLogo:
      case kBackground: {
        const char* pic = row.kind == kLogo ? logo : background;
        if (!pic[0]) continue;
        // The picture name is appended to the row's folder prefix, which leads from the module
        // folder to the neighbouring BASE\IMAGES folder.
        src = Join(data->moduleFolder, std::string(row.source) + pic);
        to = Join(folder, pic);
        break;
      }
      // With REPORT.HTM as the file name, TEMPLATE.VAR becomes REPORT_template.HTM here and
      // report_template.htm after the lower-casing below, which fits the lower-case ctx.prefix.
      default: to = Join(folder, WithoutExtension(file_name) + "_" + WithoutExtension(name) + "." + row.ext); break;
    }
    // Lowers the file name alone and keeps the folder as the user wrote it.
    if (row.kind != kLoader) to = Folder(to) + "\\" + Lower(FileName(to));
    dests[i] = to;
    progress.Text(src);
    // The contents page is not copied, since VXUI_GenerateTocHtml writes it later. Its path is
    // already in dests, so it is still sent with the rest.
    if (row.kind == kToc) {
      toc = to;
      continue;
    }
    if (!VXUI_MyCopyFile(src.c_str(), to.c_str())) {
      LinkModule_ReportError(data, ("Unable to copy\r\n" + src + "\r\nto " + to + ".").c_str());
      return 0;
    }
    if (row.kind == kLoader) loader = to;
    if (row.kind == kBody) body = to;
    if (row.kind == kThumbs) thumbs = to;
    if (row.kind == kSummary) summary = to;
    if (Cancelled()) return 0;
  }
  ctx.bodyFileName = FileName(body);

  const struct {
    const char* text;
    std::string* path;
  } pre[] = {{"Pre-processing LOADER...", &loader},
             {"Pre-processing BODY of report...", &body},
             {"Pre-processing THUMBNAILS...", &thumbs},
             {"Pre-processing SUMMARY...", &summary}};
  int position = 3;
  for (const auto& p : pre) {
    progress.Text(p.text);
    std::string lang = LanguageFile(data);
    // Input and output are the same path, so the copy in the report folder is changed and the
    // module's template stays as it was.
    VXUI_RplAndStyleReplacement(p.path->c_str(), lang.c_str(), style, style_ini.c_str(), p.path->c_str());
    if (Cancelled()) return 0;
    progress.Step(position++);
  }
  progress.Text("Pre-processing TABLE-OF-CONTENTS...");
  // A list of paths, each ended by a zero character, with one more zero to end the list. Body,
  // thumbnails and summary have had their language and style text filled in by now, and the
  // template passes have not yet run on them.
  std::string pages = summary + '\0' + body + '\0' + thumbs + '\0' + '\0';
  if (!VXUI_GenerateTocHtml(pages.data(), "REPORT_FRAME", style, style_ini.c_str(), toc.c_str())) return 0;
  if (Cancelled()) return 0;
  progress.Step(7);

  const struct {
    const char* text;
    std::string* path;
  } post[] = {{"Post-processing BODY of report...", &body},
              {"Post-processing THUMBNAILS...", &thumbs},
              {"Post-processing LOADER...", &loader},
              {"Post-processing SUMMARY...", &summary}};
  int result = 0;
  position = 8;
  for (const auto& p : post) {
    progress.Text(p.text);
    result = LinkReport_ProcessTemplateFile(&ctx, p.path->c_str(), p.path->c_str());
    // Stopping here keeps a half-finished set of pages from being opened or sent.
    if (!result || Cancelled()) return 0;
    progress.Step(position++);
  }

  // A scheduled run has nobody to look at the report, and a sent one is not meant for this screen.
  if (!(data->flags & LINK_SCHEDULED_RUN) && data->destinationKind == 0) {
    progress.Text("Launching browser...");
    static const char kText[] = "Launching browser to view the report...";
    HWND wait = VXUI_CreateModeless(ModuleInstance(), IDD_LINK_WAIT, owner, WaitDialogProc, reinterpret_cast<LPARAM>(kText));
    VXUI_ShowHTMDocument(owner, loader.c_str());
    // The dialog may already have closed itself on its timer while the browser was starting.
    if (wait && IsWindow(wait)) DestroyWindow(wait);
  }
  if (data->destinationKind == 1 || data->destinationKind == 3) {
    // The 30 files and the style's pictures; a background alone takes the
    // logo's place.
    // The loader goes first: the upload stores the first file under the
    // destination's name, which is the loader's.
    const char* list[32];
    // Room for exactly the largest case: the loader, the 29 other fixed files, a logo and a
    // background make 32. The entries point into loader and dests, which must not change until
    // sending is over.
    int count = 0;
    list[count++] = loader.c_str();
    for (int i = 0; i < 30; ++i)
      if (dests[i] != loader) list[count++] = dests[i].c_str();
    if (logo[0]) list[count++] = dests[30].c_str();
    if (background[0]) list[count++] = dests[31].c_str();
    if (data->destinationKind == 1) {
      progress.Text("FTP upload...");
      result = VXUI_FTPSendFiles(progress.window, dest.c_str(), count, list, data->uploadUsername,
                                 data->uploadPassword) ? 1 : 0;
      // A refused login, a refused or cut transfer or a silent server: the
      // files did not all arrive, and the user or the scheduler log hears so.
      if (!result) LinkModule_ReportError(data, "FTP upload failed.");
    } else {
      progress.Text("e-Mail upload...");
      std::string address = mail_address;
      if (_strnicmp(address.c_str(), "mailto:", 7) == 0) address.erase(0, 7);
      // The last argument is 0 for an unattended run and 1 when a user is present.
      int sent = VXUI_SendMail(progress.window, address.c_str(), count, list, data->unattended ? 0 : 1);
      if (sent == -1) LinkModule_ReportError(data, "e-Mail upload failed.");
      // Both negative results end the run as failed, but -2 does so without a message.
      result = sent == -1 || sent == -2 ? 0 : 1;
    }
  }
  // On success an unattended run logs its completion through the same call that reports errors.
  // For a local report, result still holds the 1 of the last template pass.
  if (result && !Cancelled()) {
    if (data->unattended) LinkModule_ReportError(data, "Finished report");
    return 1;
  }
  return 0;
}

}  // namespace

bool LinkReport_EnsureFolder(HWND owner, const char* path, int unattended) {
  std::string p = path ? path : "";
  size_t cut = p.rfind('\\');
  std::string folder = cut == std::string::npos ? p : p.substr(0, cut);
  if (folder.size() == 2 && folder[1] == ':') return true;
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  if (!unattended) {
    std::string q = "The report directory\r\n" + folder + "\r\ndoes not exist.\r\nDo you want to create it?";
    if (MessageBoxA(owner, q.c_str(), kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  }
  // Creates the missing parents from the top down, since CreateDirectoryA makes one level at a
  // time. For C:\a\b it tries C: and C:\a. Failures are ignored because existing levels fail as
  // well; the final call below decides.
  for (size_t at = folder.find('\\'); at != std::string::npos; at = folder.find('\\', at + 1))
    CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
  if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    std::string m = "The report directory " + folder + " could not be created!";
    if (unattended) {
      // This function receives no settings structure, so a temporary one is filled with just the
      // unattended mark and the log path that the message needs.
      auto quiet = std::make_unique<LinkAnalysisDataStruct>();
      quiet->unattended = 1;
      VXUI_GetScheduleLogFilename(ModuleInstance(), quiet->schedulerLogPath);
      LinkModule_ReportError(quiet.get(), m.c_str());
    } else {
      MessageBoxA(owner, m.c_str(), kCaption, MB_OK | MB_ICONERROR);
    }
    return false;
  }
  return true;
}

void LinkReport_DeleteFiles(const char* folder, const char* pattern) {
  WIN32_FIND_DATAA found;
  std::string spec = Join(folder, pattern);
  HANDLE find = FindFirstFileA(spec.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  // FindFirstFileA has already delivered the first match, so the body runs before the next one is
  // fetched.
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA(Join(folder, found.cFileName).c_str());
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

}  // namespace vxlink

// Returns FALSE for null data, a failure or a cancel. The caller may pass its own progress window;
// otherwise one is opened here and given the address of the cancel flag, which must be reset
// before that. The cleanup below also runs when Generate returns 0, so it works out the folder
// again from the structure.
extern "C" BOOL WINAPI VXLA_GenerateLinkAnalysisSummary(HWND owner, LinkAnalysisDataStruct* data, HWND progress_window,
                                                        HWND status) try {
  using namespace vxlink;
  if (!data) return FALSE;
  g_cancel = 0;
  Progress progress;
  if (progress_window && IsWindow(progress_window)) {
    progress.window = progress_window;
    progress.status = status;
  } else {
    progress.window = VXUI_OpenProgressBar(owner, kCaption, "Creating report...", "%d%%", TRUE, &g_cancel);
    progress.status = progress.window ? GetDlgItem(progress.window, VXUI_PROGRESS_TEXT_ID) : nullptr;
    progress.own = progress.window != nullptr;
  }
  if (progress.window) SendMessageA(progress.window, VXUI_PROGRESS_SETRANGE, 11, 0), progress.Step(0);
  ReportDb db;
  auto ctx = std::make_unique<ReportContext>();
  int result = Generate(owner, data, progress, db, *ctx);
  progress.Text("Final cleanup...");
  // A window passed in by the caller stays open; it belongs to the caller.
  if (progress.own) DestroyWindow(progress.window);
  // Intermediate pages never stay behind.
  std::string folder = data->dataFolder;
  // Has to reach the same folder as Generate: the destination's own for a local report, and the
  // data folder for a sent one or a destination without a folder.
  if (data->destinationKind == 0 && data->destination[0]) {
    std::string d = data->destination;
    if (_strnicmp(d.c_str(), "file://", 7) == 0) d.erase(0, d.size() > 7 ? 8 : 7);
    size_t cut = d.find_last_of("\\/");
    if (cut != std::string::npos) folder = d.substr(0, cut);
  }
  if (!folder.empty()) LinkReport_DeleteFiles(folder.c_str(), "*.VAR");
  return result ? TRUE : FALSE;
} VXW_BARRIER(FALSE)
