// Clean-up of the local copies that remote log downloads leave in the data
// folder: per profile a list file "<profile>.dir" and a folder
// "<profile>.ftp" holding the copies it names.
#pragma once

#include <string>

// Deletes the copies that the list file names inside the profile's ".ftp"
// folder, the list file itself, and the folder once it is empty. A list
// entry naming anything outside that folder is left alone.
void DeleteDownloadFolder(const std::string& list_file);

// Runs DeleteDownloadFolder for every "*.dir" file of the data folder.
void DeleteDownloadFolders(const std::string& data_folder);
