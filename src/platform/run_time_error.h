// A run-time failure: the door's error number and the location that failed.
// Thrown anywhere; one trap at the top of the door logs it and ends the program.
#pragma once
#include <exception>
#include <string>

namespace kestron {

// Error numbers of the door's error table.
enum ErrorNumber : int {
    kIllegalFunctionCall = 5,
    kOverflow = 6,
    kOutOfMemory = 7,
    kSubscriptOutOfRange = 9,
    kDivisionByZero = 11,
    kTypeMismatch = 13,
    kDeviceTimeout = 24,
    kBadFileNumber = 52,
    kFileNotFound = 53,
    kBadFileMode = 54,
    kFileAlreadyOpen = 55,
    kDeviceIoError = 57,
    kFileAlreadyExists = 58,
    kDiskFull = 61,
    kInputPastEnd = 62,
    kBadRecordNumber = 63,
    kBadFileName = 64,
    kDeviceUnavailable = 68,
    kPermissionDenied = 70,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
};

struct RunTimeError : std::exception {
    int errorNumber = 0;
    int location = 0;
    std::string detail;  // for the log's context only (a path, a system message); never a secret
    RunTimeError(int number, int where, std::string what = {})
        : errorNumber(number), location(where), detail(std::move(what)) {}
    const char* what() const noexcept override { return detail.c_str(); }
};

}  // namespace kestron
