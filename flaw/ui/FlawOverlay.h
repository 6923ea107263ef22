// The flaw program's values of the result overlay: means and critical values of
// the current flaw record, "---" for a value below 0.
#pragma once

class CFlawComponent;
class CResultDataDlg;

// Formats the twelve value texts of the overlay from the record; nothing
// without one. The caller repaints the overlay.
void UpdateFlawValues(CResultDataDlg& overlay, const CFlawComponent* pRecord);
