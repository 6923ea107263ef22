// Template and control ids of the browser (resources/FolderPane/resources.txt).
#pragma once

#define IDD_FOLDERPANE 1200
#define IDC_FP_PROJECTS 1201
#define IDC_FP_FILES 1202
#define IDC_FP_DELETE 1203
#define IDC_FP_UPLOAD 1204
#define IDC_FP_PROGRESS 1205
#define IDC_FP_WIFI 1206
#define IDC_FP_CONNECTION 1207
#define IDC_FP_TITLE 1208
#define IDC_FP_PROJECTS_LABEL 1209
#define IDC_FP_FILES_LABEL 1210
