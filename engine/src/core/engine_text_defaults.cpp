// The engine's own English texts for the ids whose text ends up in records,
// view keys and report headers. A client's language library that lacks one
// of them gets these instead of "String Not Found!".
#include <cstring>

#include "engine_text_cache.h"

namespace {

// Supplies a text by id, preferring the client's resources and falling back to a fixed English
// table. A look-up goes through LoadEngineString first, and its "not found" answer is recognised
// by content and replaced. The table is constant, so its pointers stay valid for the life of the
// process, while pointers to client texts last only as long as the text cache keeps them.
struct BuiltInText {
  UINT id;
  const char* text;
};

// Searched from the top by id, so order is free and gaps are allowed, but with a duplicate id the
// first row wins.
constexpr BuiltInText kBuiltIn[] = {
    {5508, "Detailed"},
    {5509, "Standard"},
    {5510, "Time"},
    {5511, "Domain Type"},
    {5512, "Country"},
    {5513, "Protocol"},
    {5514, "Event"},
    {5515, "Date"},
    {5516, "Result"},
    {5517, "File"},
    {5518, "Client Address"},
    {5519, "Domain"},
    {5520, "\t\t%sVexlanes Report"},
    {5521, "\t\t%sWeb Site Reporting Utility"},
    {5522, "\t%sReport on Log:\t%s%s"},
    {5523, "\t%sDescription:\t%s%s"},
    {5524, "\t%sGenerated On:\t%s%s"},
    {5525, "\t%sReport From:\t%s%s"},
    {5526, "\t%sReport To:\t%s%s"},
    {5527, "\t%sReport Type:\t%s%s"},
    {5528, "\t%sSorted By:\t%s%s"},
    {5529, "Failed"},
    {5530, "Success"},
    {5531, "(Non-Protocol Events)"},
    {5532, "(Non-Host Events)"},
    {5533, "(Non-Domain Events)"},
    {5534, "(Non-Suffix Events)"},
    {5535, "(Non-Country Events)"},
    {5537, "(Non-Date Events)"},
    {5538, "(Non-Result Events)"},
    {5581, "Bad Request"},
    {5582, "Unauthorized"},
    {5583, "Payment Required"},
    {5584, "Forbidden"},
    {5585, "Not Found"},
    {5586, "Internal Error"},
    {5587, "Not Implemented"},
    {5588, "Temporarily Overloaded"},
    {5589, "Gateway Timeout"},
    {5590, "Unknown"},
    {5614, "Numeric IP"},
    {5615, "None"},
    {5616, "Unknown"},
    {5617, "Country Code"},
    {5591, "Failed to open %s"},
    {5592, "Failed to close %s"},
    {5593, "Failed to read"},
    {5594, "Failed to write"},
    {5595, "Out of Memory"},
    {5596, "Failed to create %s"},
    {5597, "Error converting %s to .GIF"},
    {5598, "Section %s"},
    {5599, "Creating %s Graph -> %s"},
    {9275, "Report cancelled by user."},
    {5618, "Government (.gov)"},
    {5619, "Military (.mil)"},
    {5620, "Network (.net)"},
    {5621, "Organization (.org)"},
    {5622, "Company (.int)"},
    {5623, "Arpanet (.arpa)"},
    {5624, "Education (.edu)"},
    {5625, "Company (.com)"},
    {5626, "United States (.us)"},
    {5666, "%A %B %d, %Y - %T"},
    {5667, "%A %B %d, %Y - %T"},
    {5668, "%A %B %d, %Y - %T"},
    {5669, "%a %b %d, %Y"},
    {5670, "%a %b %d, %Y - %T"},
};

// Must equal the text LoadEngineString returns for a missing id, character for character;
// otherwise that text would pass as a real one.
constexpr char kNotFound[] = "String Not Found!";

}  // namespace

const char* EngineTextOr(UINT id, const char* fallback) {
  const char* text = LoadEngineString(id);
  // Compared by content because the cache's source has its own array, at another address. A null
  // or empty text also yields the fallback.
  return text && *text && strcmp(text, kNotFound) != 0 ? text : fallback;
}

// Reads only the table, never the client's resources; an unknown id gives "", not null.
const char* EngineBuiltInText(UINT id) {
  for (const BuiltInText& t : kBuiltIn)
    if (t.id == id) return t.text;
  return "";
}

// With 5585 absent from the resources the result is "Not Found"; 5536 has no row, so its absence
// gives "String Not Found!".
const char* EngineText(UINT id) {
  for (const BuiltInText& t : kBuiltIn)
    if (t.id == id) return EngineTextOr(id, t.text);
  return LoadEngineString(id);
}
