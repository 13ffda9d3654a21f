#pragma once
// The texts of the trainee's QR attendance, without any screen: which scanned QR text may be sent
// ("63"), and the reading of the trainee's day ("62" reply data). Pure functions, any thread.
#include <QString>

#include <optional>

namespace hc {

// The longest QR text that is sent, in UTF-8 bytes.
inline constexpr int kMaxQrTextBytes = 256;

// A scanned QR text is sent only when it is longer than 3 characters (UTF-16 code units), holds no
// "^", no "|" and no control character (which would add fields or records to what the server
// splits, or break its line), and is at most kMaxQrTextBytes bytes as UTF-8.
bool isSendableQrText(const QString& text);

// The day's attendance from the data of a "00" reply to "62": "msg1^msg2^mark1^mark2".
struct TraineeDay
{
    QString message; // "msg1 msg2"
    QString first;   // "O" when mark1 is "1", else ""
    QString second;  // "O" when mark2 is "1", else ""

    // Either mark is "O": the day is shown.
    bool hasAttendance() const { return !first.isEmpty() || !second.isEmpty(); }
};

// None when the data is empty or has fewer than 4 fields; fields past the fourth are ignored.
std::optional<TraineeDay> readTraineeDay(const QString& data);

} // namespace hc
