// CSysPara: the instrument-wide settings shared by the launcher and the three
// testing programs, kept in the system INI "\Flash Disk\V8Uzoz\Z8Urerir\Z8Urerir.ini"
// (UTF-16 little-endian, LF line ends, a header line, then "key=value" lines).
//
// The strength program holds the full layout (33 keys); the flaw and crack
// programs and the launcher hold the short one (26 keys). Every program reads
// the file by key, keeps the lines of keys it does not hold and writes them back
// after its own, so each program's keys survive another's rewrite.
//
// Lifecycle: one global g_SysPara per program, built second of its globals (the
// constructor needs nothing of the window system); start-up calls Read once;
// the English-edition rule, ResetDefaults and the login dialog call Write.
// Nothing rereads the file while the program runs. UI thread only. The four
// programs do not lock the file against each other; each write replaces it in
// one step.
//
// The WiFi key and the collection-server password are stored protected by the
// platform's data protection. A stored value without the protection marker is
// clear text of an older file: Read takes it and rewrites the file at once with
// it protected, in either write mode and whichever layout holds the key (a
// short-layout program protects the strength program's password line too). A marked value that does not unprotect reads
// as empty (entered again). Neither is ever logged. A text value holding a line break or NUL is never written (Write
// fails, the file stays as it was).
#pragma once

#include "framework/SysDevicePara.h"
#include "framework/SysNetPara.h"
#include "platform/base/CString.h"
#include "platform/base/CStringList.h"
#include "platform/base/Geometry.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Font.h"

class CSysPara : public CSysDevicePara, public CSysNetPara
{
public:
    enum Layout { FullLayout, ShortLayout };
    // How Write lays out the file and how the stored WiFi key is held.
    //   OwnKeysFirst: header, the layout's keys in table order, then the other
    //     lines as last read; the key is unprotected on reading, protected on writing.
    //   InPlace: the file's lines as they stand at the write, in their order, each
    //     line of an own key (every one of them) with its current value and the
    //     others unchanged, then the own keys the file lacked, in table order. The
    //     key is held and carried in its stored form, byte for byte, except that
    //     a key stored in clear by an older version is protected at once; the
    //     default is the installation's key in protected form; a key the file
    //     lacks reads as its default.
    enum WriteMode { OwnKeysFirst, InPlace };

    explicit CSysPara(Layout layout = FullLayout, WriteMode mode = OwnKeysFirst);
    virtual ~CSysPara();
    CSysPara(const CSysPara&) = delete;
    CSysPara& operator=(const CSysPara&) = delete;

    // Loads the file. A missing file is first written with the defaults. Any
    // other failure to read returns FALSE and leaves the fields as they are.
    BOOL Read();
    // After a failed Read: the language alone, from the file as it stands,
    // when nothing but the layer's share table stands in the way of reading it
    // (no file opens then, yet the user's first box should speak the user's
    // language). FALSE, and the field as it was, when it cannot be had.
    BOOL ReadLanguageAlone();
    // The same look at the file for a message that comes before Read (start-up
    // binds its libraries first): FALSE, `language` as it was, when it cannot
    // be had, as whenever the share table can be had.
    static BOOL ReadStoredLanguage(int& language);
    // Replaces the file: header, the layout's keys in table order, then the
    // other programs' lines as last read. FALSE (file unchanged) on failure.
    BOOL Write();
    // The defaults of the table, then Write.
    BOOL ResetDefaults();
    // The defaults of the table without writing anything; the language and the
    // certificate code keep their values. Nothing in the programs calls it.
    void SetDefaults();

    Layout GetLayout() const { return m_layout; }
    WriteMode GetWriteMode() const { return m_writeMode; }
    // The content Write would store, as text (for the tests); in place, over the
    // given current content of the file. "" when a value holds a line break.
    CString FormatFile() const;
    CString MergeInto(const CString& current) const;
    // Loads file content already read (for Read, the tests and the fuzz target).
    void LoadText(const CString& text);

    // Line operations of the file.
    static void ReadValue(const CString& line, CString& key, CString& value);
    static int ReadInt(const CString& value);
    static float ReadFloat(const CString& value);
    static double ReadDouble(const CString& value);
    static CString WriteValue(LPCTSTR key, const CString& value);
    static CString WriteInt(LPCTSTR key, int value);
    static CString WriteFloat(LPCTSTR key, float value);
    static CString WriteDouble(LPCTSTR key, double value);

    // The installation's default WiFi key (HKLM "Install" "DefaultWifiKey",
    // seeded by the image tool); "" when the installation has none.
    static CString GetDefaultWifiKey();
    // The value a default stores for the WiFi key: the installation's key, in
    // clear in memory or, in place, in its protected form ("" when it has none or
    // it cannot be protected: never the clear key).
    CString DefaultPasswordValue() const;
    // The program's current language file (the UI state's), through which the
    // network dialogs and the server client load their texts.
    CString GetLangFilePath() const;

    // Run-time state, never stored.
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    CBrush m_brNetDialog; // handed back by the network dialogs' colour handlers; never created
    CBrush m_brNetControl;
    CFont m_fontNet1; // the login dialog's font
    CFont m_fontNet2;
    CFont m_fontNet3;
    CRect m_rcScreen;
    int m_bServerLogin = 0;
    int m_bNoNetPrompt = 0;
    CStringList m_listPlanCodes;
    CString m_strPlanCode;
    CString m_strEnteredPlanCode;
    CStringList m_listOtherLines; // lines of keys this program does not hold, as read

private:
    // Write without the failure box (the quiet rewrite at start-up).
    BOOL Store();
    void SetConstructionValues();
    void ClearStoredFields();
    void SetResetValues();
    void CreateFonts();

    Layout m_layout;
    WriteMode m_writeMode;
    bool m_bSecretInClear = false; // the last LoadText found a secret stored in clear
};

// The process's system parameters. Like g_UiState and theApp it is the
// framework's own object: each program only defines it, with its layout, among
// its globals (see the lifecycle above).
extern CSysPara g_SysPara;
