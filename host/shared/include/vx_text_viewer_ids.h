// Control ids of the text viewer's templates, the same in the program's
// and the modules' language libraries, and the class of its text control
// that the control library registers. Included by resource scripts too.
#pragma once

#define VX_TEXT_VIEWER_CLASS "TextViewerControl"
#define IDC_VIEWER_TEXT 12055
#define IDC_VIEWER_PRINT 12052
#define IDC_VIEWER_SAVE 12056
#define IDC_VIEWER_FIND_TEXT 16090
#define IDC_VIEWER_FIND 16100
#define IDC_VIEWER_FACE 16130
#define IDC_VIEWER_SIZE 16120
#define IDC_VIEWER_LINES 16010
#define IDC_VIEWER_PAGE 16310
#define IDC_VIEWER_PAGES 16320
#define IDC_VIEWER_STRIP 16050
#define IDC_VIEWER_BUILT_LABEL 12085
#define IDC_VIEWER_PERCENT 16020
#define IDC_VIEWER_PAGE_LABEL 12090
#define IDC_VIEWER_OF_LABEL 12095
#define IDC_VIEWER_FRAME 12070
#define IDC_VIEWER_BOTTOM_FRAME 12075
#define IDC_VIEWER_LINES_LABEL 12080
#define IDC_VIEWER_VIEWS 16060
#define IDC_VIEWER_PREVIOUS 16070
#define IDC_VIEWER_NEXT 16080
#define IDC_SELECT_VIEWS_LIST 4510
#define IDC_SELECT_VIEWS_ALL 4500
