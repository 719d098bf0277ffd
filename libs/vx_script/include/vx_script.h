/*
 * vx_script: the script runner that the alerting reports call through the
 * program's StartScript. Arguments in order: the script path, the script
 * folder, the program folder, the module folder (no trailing backslash),
 * the control file path, an opaque context, and three callbacks (value,
 * status, file).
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
