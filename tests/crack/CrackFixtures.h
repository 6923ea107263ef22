// Test helpers: crack components as the measuring flow leaves them.
#pragma once

#include <cstdio>

#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"

namespace r8test
{

// Appends record `index` with the given (spacing, time) points, committed as
// the measuring flow commits it; record 0 is the NonCross line.
inline void AddRecord(CCrackDoc& doc, int index, std::initializer_list<std::pair<float, float>> points,
                      int samples = 512)
{
    doc.GrowRecords(index + 1);
    CSonicComponent& sampling = doc.m_sonicFile.m_arrComponents[index];
    CCrackRecord& record = doc.m_resultSet.m_arrRecords[index];
    record.m_nOrdinary = index == 0 ? 0 : 1;
    sampling.m_nBufferLength = sampling.m_nSampleLength = static_cast<SHORT>(samples);
    int n = static_cast<int>(points.size());
    sampling.m_arrPoints.SetSize(n);
    record.m_arrPoints.SetSize(n);
    int i = 0;
    for (auto [spacing, time] : points) {
        CSonicPoint& wave = sampling.m_arrPoints[i];
        wave.Reset(samples);
        wave.m_arrSamples[samples / 2] = static_cast<WORD>(index * 100 + i);
        wave.m_fDistance = spacing;
        wave.m_fSoundTime = time;
        CCrackPoint& point = record.m_arrPoints[i];
        // A record and point number of three and two digits, as the program names them.
        std::snprintf(point.m_szName, sizeof point.m_szName, "%03u-%02u", static_cast<unsigned>(index + 1) % 1000u,
                      static_cast<unsigned>(i + 1) % 100u);
        point.m_fDistance = spacing;
        point.m_fTime = time;
        point.m_fRawTime = time + 10.0f;
        ++i;
    }
    sampling.m_nPointCount = record.m_nPointCount = static_cast<SHORT>(n);
    doc.m_resultSet.m_header.m_nCount = static_cast<SHORT>(index + 1);
    doc.m_sonicFile.m_Header.m_nComponentCount = static_cast<WORD>(index + 1);
}

} // namespace r8test
