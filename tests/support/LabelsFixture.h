// The fixture of a program's label walk: the language switched as the
// settings switch it, and back to Chinese after each test.
#pragma once

#include <gtest/gtest.h>

#include "framework/SysPara.h"
#include "framework/UiState.h"
#include "platform/testing/harness/UiSession.h"

extern CSysPara g_SysPara;

class LabelsTest : public ::testing::Test
{
protected:
    void TearDown() override { Language(0); }

    // 0 Chinese, 1 English: the texts the program loads and the setting it saves.
    static void Language(int language)
    {
        g_UiState.SetLanguage(language);
        g_SysPara.m_nLanguage = static_cast<SHORT>(language);
    }

    platform::testing::UiSession ui;
};
