// Kept apart from SysPara.cpp: it reaches the program's UI state, which only a
// program defines, so code that never asks for the language file links without it.
#include "framework/SysPara.h"
#include "framework/UiState.h"

CString CSysPara::GetLangFilePath() const
{
    return g_UiState.m_strLangFile;
}
