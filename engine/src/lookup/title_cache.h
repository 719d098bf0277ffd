// The page-title cache: page URLs (and Domino view keys) with their titles,
// each kept for TitleCacheLifespan seconds, in memory during a run and in
// "title.wdb" of the data folder between runs.
#pragma once

#include <string>

// 1 and the title (empty when the entry has none) for an unexpired entry
// whose key equals key in any case; else 0.
int TitleCache_Lookup(const std::string& key, std::string& title);
// Stores key with a title, or with none when title is null.
void TitleCache_Store(const std::string& key, const char* title);
// Makes the cache (TitleCacheSize entries) and reads the file into it;
// nothing when it exists already or the size is 0.
void TitleCache_Load(const std::string& data_folder);
// Writes the in-use entries to the file and frees the cache.
void TitleCache_Save(const std::string& data_folder);
