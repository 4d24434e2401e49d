// The platform's exception classes. Every failure in this program is an
// exception carrying a message text (UTF-8); the application object shows it
// in the default error report.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Replaces every "%s" in fmt by arg, once each in order (messages here carry
// at most one argument).
std::string FormatMessage(const std::string& fmt, const std::string& arg);

class EOutOfMemory : public Exception {
public:
    EOutOfMemory();
};

class EIntOverflow : public Exception {
public:
    EIntOverflow();
};

// Stream and file errors.
class EStreamError : public Exception {
    using Exception::Exception;
};
class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const std::string& fileName);
};
class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const std::string& fileName);
};
class EReadError : public EStreamError {
public:
    EReadError();
};
class EWriteError : public EStreamError {
public:
    EWriteError();
    explicit EWriteError(const std::string& fileName);
};

// Picture errors.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
    static EInvalidGraphic InvalidBitmap();
    static EInvalidGraphic InvalidIcon();
    static EInvalidGraphic UnknownExtension(const std::string& lowerExt);
    // A file of a kind the reader knows, in a variant of that kind it cannot
    // decode: not damaged, so it says what it is ("ＴＩＦＦ", "12 ビット/サンプル").
    static EInvalidGraphic UnsupportedVariant(const std::string& kind, const std::string& variant);
};
class EInvalidGraphicOperation : public Exception {
public:
    using Exception::Exception;
    static EInvalidGraphicOperation NoBitmap();
};

// The texts, for tests and for code that needs to compare them.
namespace Messages {
inline constexpr const char* OutOfMemory = "メモリが不足しています";
inline constexpr const char* IntOverflow = "整数ｵｰﾊﾞｰﾌﾛｰ";
inline constexpr const char* FOpenError = "ﾌｧｲﾙ %s は開けません";
inline constexpr const char* FCreateError = "ﾌｧｲﾙ %s を作成できません";
inline constexpr const char* ReadError = "ｽﾄﾘｰﾑ読み込みｴﾗｰ";
inline constexpr const char* WriteError = "ｽﾄﾘｰﾑ書き込みｴﾗｰ";
inline constexpr const char* FileWriteError = "ﾌｧｲﾙ %s に書き込めません";
inline constexpr const char* InvalidBitmap = "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞは有効ではありません";
inline constexpr const char* InvalidIcon = "ｱｲｺﾝｲﾒｰｼﾞは有効ではありません";
inline constexpr const char* UnknownExtension = "拡張子 .%s の画像形式は処理できません";
inline constexpr const char* UnsupportedVariant = "この%s形式 (%s) には対応していません";
inline constexpr const char* NoBitmap = "ﾋﾞｯﾄﾏｯﾌﾟを持っている時のみｲﾒｰｼﾞの変更が可能です";
}  // namespace Messages
