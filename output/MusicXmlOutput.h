#pragma once

#include <string>

#include "score/Score.h"

// The score as MusicXML 4.0 (partwise, uncompressed) that notation programs
// open: one piano part on two staves (treble from middle C up, bass below),
// the key and time signatures, notes of one staff that start together as a
// chord, a second voice where a note starts while another still sounds,
// notes split at bar lines and into writable values with ties, and rests.
std::string musicXmlBytes(const Score& score);
