/*
 * vx_script: the script runner that the alerting reports call through the
 * program's StartScript. Arguments in order: the script path, the script
 * folder, the program folder, the module folder (no trailing backslash),
 * the control file path, an opaque context, and three callbacks (value,
 * status, file).
 *
 * No script language is installed. The one script it runs is the alert
 * report, "vx_report.pl", which a built-in writer carries out: it reads the
 * control file, fills the template the control file names with values asked
 * of the value callback, and writes the report page. Any other script is
 * refused with VXS_NO_LANGUAGE.
 *
 * Template format (HTML; tags stand between two "%%"):
 *   %%Name%%                  a token: the value callback's text for Name,
 *                             asked with the row index of the innermost
 *                             repeat block (0 outside one), HTML-escaped.
 *   %%BEGIN_OBJECT Obj%% .. %%END_OBJECT%%
 *                             written only when the control file lists the
 *                             report object Obj.
 *   %%BEGIN_REPEAT Obj [Count]%% .. %%END_REPEAT%%
 *                             written once per row of the table object Obj:
 *                             a block inside another block of the same
 *                             object is its next nesting level, and level n
 *                             has TableElements<n> rows, fewer when the
 *                             token Count (asked once, at the block's start)
 *                             gives a smaller number; an object that is
 *                             not a table has the Count token's rows. A
 *                             row whose token
 *                             answers "TOKEN RETRIEVAL ERROR" is dropped and
 *                             ends the block.
 *   %%IMAGE name.gif%%        the picture IMAGES\name.gif beside the template,
 *                             copied into the report's folder (file action
 *                             0); the tag becomes its file name.
 *   LANG_STR<name>, %%Style_Name%%
 *                             the report-language text and the style value,
 *                             filled by vx_ui's placeholder replacement.
 * A token the module does not know leaves an HTML comment naming it with the
 * module's answer. An unclosed tag, an unknown directive or an unbalanced
 * block makes the template unusable.
 */
#ifndef VX_SCRIPT_H
#define VX_SCRIPT_H

#include <windows.h>

#ifdef VXS_BUILDING
#define VXS_API __declspec(dllexport)
#else
#define VXS_API __declspec(dllimport)
#endif

/* Results of RunScript. */
#define VXS_DONE 0              /* the report was made */
#define VXS_TEMPLATE_UNUSABLE 1 /* the template could not be used */
#define VXS_CANCELLED 2         /* the status callback returned 0 */
#define VXS_GENERAL_ERROR 3     /* anything else */
#define VXS_NO_LANGUAGE 4       /* no script language is installed */

/* The callbacks, with the context that RunScript was given. The value
   callback writes its answer into status (at least VXS_STATUS_SIZE bytes)
   and returns the value's text, valid until its next call. The status
   callback returns 0 to stop the run when done is 0. File actions: 0 copy
   the named file into the report's folder, 1 list the named file of that
   folder for delivery. */
#define VXS_STATUS_SIZE 64
#define VXS_TOKEN_OK "TOKEN RETREIVED SUCCESSFULLY"
#define VXS_TOKEN_UNKNOWN "TOKEN WAS UNKNOWN"
#define VXS_TOKEN_RANGE "TOKEN RETRIEVAL ERROR"
typedef const char*(WINAPI* VXS_ValueCallback)(void* context, const char* token, int index, int number,
                                               const char* text, char* status);
typedef int(WINAPI* VXS_StatusCallback)(void* context, int position, int range, const char* text, int done);
typedef int(WINAPI* VXS_FileCallback)(void* context, int action, const char* file);
#define VXS_FILE_COPY 0
#define VXS_FILE_DELIVER 1

/* The script name that the built-in report writer answers to. */
#define VXS_REPORT_SCRIPT "vx_report.pl"

#ifdef __cplusplus
extern "C" {
#endif

VXS_API INT_PTR WINAPI RunScript(INT_PTR script_path, INT_PTR script_folder, INT_PTR program_folder,
                                 INT_PTR module_folder, INT_PTR control_file, INT_PTR context,
                                 INT_PTR value_callback, INT_PTR status_callback, INT_PTR file_callback);

#ifdef __cplusplus
}
#endif

#endif /* VX_SCRIPT_H */
