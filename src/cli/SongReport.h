#pragma once

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CardSession.h"
#include "app/SongOverview.h"
#include "cardfs/Song.h"
#include "cardfs/SongList.h"

namespace ZQCard {

// What the songs and show commands print about a song, as text for people and as JSON
// for programs. Names come from the card as raw bytes: the text forms replace control
// characters, the JSON forms replace bytes that are not UTF-8 when dumped.

// One line of the song listing: number, name, product, rate and data type; for a song
// whose information cannot be read, its number and a word that says so.
std::string SongLine(const ZQLib::ZQ::CSongInfo& info);

// number, name, product, model, rate, dataType, tracks; and "unreadable", the reason, for
// a song whose information cannot be read.
nlohmann::json SongJson(const ZQLib::ZQ::CSongInfo& info);

// The song's information, the 8 x 8 map of its cells, and every recorded cell with its
// events and extent.
std::string SongDetailText(const ZQLib::ZQ::CSong& song);

// SongJson and "vtracks", "cells": all 64 cells with track and vtrack (from 1),
// available, recorded, events, start and end (blocks).
nlohmann::json SongDetailJson(const ZQLib::ZQ::CSong& song);

// The document as one UTF-8 text, invalid bytes replaced.
std::string DumpJson(const nlohmann::json& document);

// The peaks of a recorded cell, asked for as the JSON reaches it; false stops the output.
using PeakSource = std::function<bool(ZQApp::CCell cell, std::span<const ZQApp::CPeak>& peaks)>;

// Writes a SongDetailJson document to `out` as the text DumpJson makes of it, with each
// recorded cell's "peaks" added: its [min, max] pairs, compact on one line, written
// straight from `peaks` one cell at a time, so that no cell's peaks are ever held as
// JSON. False when `peaks` stopped it or `out` could not be written.
bool WriteSongJson(std::FILE* out, const nlohmann::json& document, const PeakSource& peaks);

// The peaks of every recorded cell of the song loaded in a session, for WriteSongJson:
// computed one cell at a time, and kept while they fit in `keptBytes`; the others are
// computed again when asked for. Memory stays within that and one cell's peaks, whatever
// the number of cells.
class CSongPeaks {
public:
    static constexpr size_t kKeptBytes = size_t{64} << 20;

    CSongPeaks(ZQApp::CCardSession& session, int columns, size_t keptBytes = kKeptBytes);

    // Computes every recorded cell's peaks: the first failure, or a success.
    ZQApp::CResult ComputeAll();
    // The peaks of the recorded cell `cell`, valid until the next call. False, with the
    // reason in Failure(), when they cannot be computed again (the card changed or went).
    bool Peaks(ZQApp::CCell cell, std::span<const ZQApp::CPeak>& peaks);
    const ZQApp::CResult& Failure() const { return failure_; }

private:
    // Computes the peaks of the cell at `index` of the overview into `peaks`.
    bool Compute(size_t index, std::vector<ZQApp::CPeak>& peaks);

    ZQApp::CCardSession& session_;
    int columns_;
    size_t keptBytes_;
    ZQApp::CSongOverview overview_;                // the song's cells, without peaks
    std::vector<std::vector<ZQApp::CPeak>> kept_;  // by cell of the overview; empty when not kept
    std::vector<ZQApp::CPeak> again_;              // a cell computed again
    ZQApp::CResult failure_;
};

}  // namespace ZQCard
