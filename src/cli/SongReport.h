#pragma once

#include <string>

#include <nlohmann/json.hpp>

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

// Adds to each recorded cell of a SongDetailJson document its "peaks": the overview's
// columns as [min, max] pairs.
void AddPeaksJson(nlohmann::json& document, const ZQApp::CSongOverview& overview);

// The document as one UTF-8 text, invalid bytes replaced.
std::string DumpJson(const nlohmann::json& document);

}  // namespace ZQCard
