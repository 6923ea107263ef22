// The strength program's user parameters: the collection-server login and the
// last opened project and file, kept in "myPara.set" in the program folder as one
// line of compact JSON in GBK. The password is stored protected with the device's
// data protection and never in clear. Constructed with the application object
// (reads the file then); UI thread only.
#pragma once

#include "framework/JsonObject.h"

class CMyPara : public CJsonObject
{
public:
    // A first line longer than this (in characters) counts as an unreadable file.
    static constexpr int kMaxLineChars = 10240;

    CMyPara();

    void ToJson(Json::Value& root) override;
    BOOL FromJson(const Json::Value& root) override;

    void readFromFile();
    // Replaces the file in one step: a failed save keeps the previous file.
    BOOL writeToFile();

    CString m_strUserName;
    CString m_strUserPwd;
    CString m_strKeyWord;
    int m_bRemember = 0;
    int m_nSelSystem = 0;
    int bUpLoadByApp = 0;
    CString lastOpendProject;
    CString lasttOpendFile;
    CString m_strFileName;

private:
    bool m_bSecretLost = false;
};
