// vx_ui's C++ side: CString, CFile and CWaitCursor are header-only, so each
// deliverable compiles its own copy and no C++ object layout crosses a DLL
// boundary; CWindow is exported, since windows of every deliverable share its
// window procedure. Include through vx_ui.h.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

// A growable single-byte text. Positions are 0-based; "not found" is -1.
class CString {
 public:
  CString() = default;
  CString(const char* text) : s_(text ? text : "") {}
  CString(const char* text, int length) : s_(text ? text : "", text && length > 0 ? length : 0) {}
  CString(char c, int count = 1) : s_(count > 0 ? count : 0, c) {}
  CString(const std::string& text) : s_(text) {}

  CString& operator=(const char* text) {
    s_ = text ? text : "";
    return *this;
  }
  CString& operator=(char c) {
    s_.assign(1, c);
    return *this;
  }
  CString& operator+=(const CString& t) {
    s_ += t.s_;
    return *this;
  }
  CString& operator+=(const char* t) {
    if (t) s_ += t;
    return *this;
  }
  CString& operator+=(char c) {
    s_ += c;
    return *this;
  }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.s_); }
  friend CString operator+(const CString& a, char b) { return CString(a.s_ + b); }

  operator const char*() const { return s_.c_str(); }
  const char* GetString() const { return s_.c_str(); }
  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char GetAt(int i) const { return i >= 0 && i < GetLength() ? s_[i] : '\0'; }
  char operator[](int i) const { return GetAt(i); }

  // With case, like strcmp; CompareNoCase is 0 when equal without case.
  int Compare(const char* t) const { return strcmp(s_.c_str(), t ? t : ""); }
  int CompareNoCase(const char* t) const { return lstrcmpiA(s_.c_str(), t ? t : ""); }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
  friend bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }
  friend bool operator<=(const CString& a, const CString& b) { return a.s_ <= b.s_; }
  friend bool operator>(const CString& a, const CString& b) { return a.s_ > b.s_; }
  friend bool operator>=(const CString& a, const CString& b) { return a.s_ >= b.s_; }

  int Find(char c, int start = 0) const { return Pos(start < 0 ? std::string::npos : s_.find(c, start)); }
  int Find(const char* t, int start = 0) const {
    return t && start >= 0 ? Pos(s_.find(t, start)) : -1;
  }
  int FindNoCase(const char* t, int start = 0) const {
    if (!t || start < 0) return -1;
    return Pos(Lower(s_).find(Lower(t), start));
  }
  int ReverseFind(char c) const { return Pos(s_.rfind(c)); }

  CString Mid(int first) const { return Mid(first, GetLength()); }
  CString Mid(int first, int count) const {
    if (first < 0) first = 0;
    if (count < 0 || first >= GetLength()) return CString();
    return CString(s_.substr(first, count));
  }
  CString Left(int count) const { return count <= 0 ? CString() : CString(s_.substr(0, count)); }
  CString Right(int count) const {
    if (count <= 0) return CString();
    return count >= GetLength() ? *this : CString(s_.substr(s_.size() - count));
  }

  // Replace every (or the first) occurrence; returns how many were replaced.
  int Replace(const char* old_text, const char* new_text) { return ReplaceAll(old_text, new_text, false, false); }
  int Replace(char old_c, char new_c) {
    int n = 0;
    for (char& c : s_)
      if (c == old_c) c = new_c, ++n;
    return n;
  }
  int ReplaceNoCase(const char* old_text, const char* new_text) {
    return ReplaceAll(old_text, new_text, true, false);
  }
  int ReplaceFirst(const char* old_text, const char* new_text) {
    return ReplaceAll(old_text, new_text, false, true);
  }
  void MakeLower() { s_ = Lower(s_); }
  void MakeUpper() { CharUpperBuffA(&s_[0], static_cast<DWORD>(s_.size())); }

  // printf style; replaces the text. Returns the new length.
  int Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatV(format, args);
    va_end(args);
    return n;
  }
  int FormatV(const char* format, va_list args) {
    s_.clear();
    if (!format) return 0;
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return 0;
    std::string out(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(&out[0], out.size(), format, args);
    out.resize(n);
    s_.swap(out);
    return n;
  }

  // String resource `id` of `module` (the program's when null). Nonzero when
  // the string exists; the text is empty otherwise.
  BOOL LoadStringA(UINT id, HINSTANCE module = nullptr) {
    // Only the wide call hands out the resource's own text, whatever its
    // length; an empty string counts as missing.
    const wchar_t* text = nullptr;
    int n = ::LoadStringW(module ? module : GetModuleHandleA(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    s_.clear();
    if (n <= 0 || !text) return FALSE;
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, n, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return FALSE;
    s_.resize(bytes);
    WideCharToMultiByte(CP_ACP, 0, text, n, &s_[0], bytes, nullptr, nullptr);
    return TRUE;
  }

 private:
  static int Pos(size_t p) { return p == std::string::npos ? -1 : static_cast<int>(p); }
  static std::string Lower(std::string t) {
    if (!t.empty()) CharLowerBuffA(&t[0], static_cast<DWORD>(t.size()));
    return t;
  }
  int ReplaceAll(const char* old_text, const char* new_text, bool no_case, bool first_only) {
    if (!old_text || !*old_text) return 0;
    const std::string from = old_text, to = new_text ? new_text : "";
    const std::string hay = no_case ? Lower(s_) : s_, needle = no_case ? Lower(from) : from;
    std::string out;
    int n = 0;
    size_t at = 0, hit;
    while ((hit = hay.find(needle, at)) != std::string::npos) {
      out.append(s_, at, hit - at).append(to);
      at = hit + from.size();
      ++n;
      if (first_only) break;
    }
    if (n) s_ = out.append(s_, at, std::string::npos);
    return n;
  }

  std::string s_;
};

// A file opened with the system's access, share, creation and attribute
// values; the destructor closes it.
class CFile {
 public:
  enum SeekPosition { begin = FILE_BEGIN, current = FILE_CURRENT, end = FILE_END };

  CFile() = default;
  ~CFile() { Close(); }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Nonzero on success; an open file is closed first.
  BOOL Open(const char* path, DWORD access, DWORD share = FILE_SHARE_READ, DWORD creation = OPEN_EXISTING,
            DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    Close();
    h_ = CreateFileA(path, access, share, nullptr, creation, attributes, nullptr);
    return h_ != INVALID_HANDLE_VALUE;
  }
  bool IsOpen() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE Handle() const { return h_; }

  // Bytes read (0 at the end or on failure).
  UINT Read(void* buffer, UINT count) {
    DWORD got = 0;
    if (!IsOpen() || !ReadFile(h_, buffer, count, &got, nullptr)) return 0;
    return got;
  }
  // Nonzero when all count bytes were written.
  BOOL Write(const void* buffer, UINT count) {
    DWORD put = 0;
    return IsOpen() && WriteFile(h_, buffer, count, &put, nullptr) && put == count;
  }
  // The new position, -1 on failure.
  LONGLONG Seek(LONGLONG offset, UINT from = begin) {
    LARGE_INTEGER to, now;
    to.QuadPart = offset;
    if (!IsOpen() || !SetFilePointerEx(h_, to, &now, from)) return -1;
    return now.QuadPart;
  }
  LONGLONG SeekToEnd() { return Seek(0, end); }
  LONGLONG GetPosition() const {
    LARGE_INTEGER zero{}, now;
    if (!IsOpen() || !SetFilePointerEx(h_, zero, &now, FILE_CURRENT)) return -1;
    return now.QuadPart;
  }
  LONGLONG GetLength() const {
    LARGE_INTEGER size;
    return IsOpen() && GetFileSizeEx(h_, &size) ? size.QuadPart : -1;
  }
  // Cuts or grows the file; the position stays where it was (at most the
  // new end).
  BOOL SetLength(LONGLONG length) {
    LONGLONG pos = GetPosition();
    if (pos < 0 || Seek(length) < 0 || !SetEndOfFile(h_)) return FALSE;
    return Seek(pos < length ? pos : length) >= 0;
  }
  BOOL Flush() { return IsOpen() && FlushFileBuffers(h_); }
  void Close() {
    if (IsOpen()) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

// The wait cursor while it exists; the previous cursor comes back after.
class CWaitCursor {
 public:
  CWaitCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~CWaitCursor() { SetCursor(previous_); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }

 private:
  HCURSOR previous_;
};
