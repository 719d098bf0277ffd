// Company-name files (COMPANY.BIG, COMPANY.SML in the program folder): who
// is behind a visitor's domain, with city, state and country.
//
// The file is text, one record a line, lines ending in CR, LF or CR LF and
// shorter than 1024 bytes, sorted by domain key (case-insensitive, a key
// before every longer key it begins):
//
//   domain key,company name (may hold commas),city,state,country code
//
// Every byte above 13 is stored raised by kCompanyByteShift, so line ends
// stay readable as such; bytes above 255 - kCompanyByteShift cannot be
// stored.
//
// The per-hit analysis looks a domain up among its intranet entries first
// (MatchIntranetCompany), then in the file it keeps open
// (LookupCompanyInFile).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct ReportLanguage;

constexpr unsigned char kCompanyByteShift = 0x40;

struct CompanyRecord {
  uint16_t reserved0;
  uint16_t NameOffset;  // of the company name inside KeyAndName
  uint16_t reserved2;
  char City[50];
  char State[30];
  char Country[40];
  char KeyAndName[300];  // domain key, NUL, company name
};

// Lowers the stored bytes of a company file in place.
void LowerCompanyBytes(char* bytes, size_t length);
// Raises plain text to the stored form. 0 when a byte cannot be stored.
int RaiseCompanyBytes(std::string* text);

// Fills the record from an intranet entry's texts (name, company, city,
// state, country) when its name is the domain (case ignored). 1 filled.
int MatchIntranetCompany(const char* const texts[5], const char* domain, CompanyRecord* out);

// Binary search of the open company file (length bytes) for the domain.
// 1 found with the record filled; 0 not found, or a read failed.
int LookupCompanyInFile(HANDLE file, int64_t length, const char* domain, CompanyRecord* out);

// Parses the record at text (lowered bytes, at most available of them).
// 1 with the record and its length including the line end; 0 when the line
// holds no comma.
int ParseCompanyRecord(const char* text, size_t available, CompanyRecord* out, size_t* recordLength);

// Upper-cases the initials of words in place ("u.s. robotics" gives
// "U.S. Robotics").
void CapitalizeWords(char* text);

// Receives "Looking for: <key> of <line count>" for every line checked.
typedef void (*CompanyProgressProc)(const char* text);
// Looks every key of the file up in the file itself, asking the user after
// each one not found whether to stop. 1 checked, 0 stopped by the user.
int VerifyCompanyFile(HANDLE file, int64_t length, CompanyProgressProc progress);

// The name of a country or US-state code in the language's lists (code
// compared without case), or the code itself: the language's text or the
// caller's, never a shared buffer.
const char* LookupCountryName(const ReportLanguage* language, const char* code);
const char* LookupUSStateName(const ReportLanguage* language, const char* code);
