// What the job slots leave for the tally, each written by a slot here, never through ssh or
// the engine's output, so that no record can be split or mixed with another:
//   SCRATCH/records   one line an image whose outcome is settled, "KIND INDEX SLOT\n": KIND
//                     "M" mirrored or "F" failed, INDEX its place in SCRATCH/list, SLOT the
//                     job slot that mirrored it; the lines of a slot's results are one small
//                     write to a file open for appending, whole or not at all
//   SCRATCH/lost/HOST one file a host given up on, made by the first slot that gave it up:
//                     the reason, one line; while it is there no slot of the host draws
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace batch {

constexpr char kMirroredRecord = 'M';
constexpr char kFailedRecord = 'F';

struct OutcomeRecord {
  char kind = 0;
  size_t index = 0;
  size_t slot = 0;
};

// Makes SCRATCH/records with room kept on its disk for the records of COUNT images, so that
// an OUTDIR whose disk fills up mid-batch still counts every image whose mirror is in place.
bool makeRecords(const std::string& scratch, size_t count);
int openRecords(const std::string& scratch);
// Keeps BYTES of room on the disk beyond the end of the file FD, where a file system can.
void keepRoom(int fd, size_t bytes);
void writeRecord(int fd, char kind, size_t index, size_t slot);
// The record's line appended to LINES, for several written at once with writeAll.
void appendRecord(std::string& lines, char kind, size_t index, size_t slot);
// Takes the whole records in TEXT from *USED on into RECORDS; *USED stays at a record cut off.
void parseRecords(const std::string& text, size_t& used, std::vector<OutcomeRecord>& records);

std::string lostMark(const std::string& scratch, size_t host);
// Gives HOST up for REASON; the first reason given stands.
void markLost(const std::string& scratch, size_t host, const std::string& reason);
bool isLost(const std::string& scratch, size_t host);
// The reason HOST was given up for, empty when it was not.
std::string lostReason(const std::string& scratch, size_t host);

}  // namespace batch
