#pragma once

#include <QString>

#include <exception>
#include <string>

// Errors that the conversion and file functions raise where the program expects an error
// rather than a neutral result. Callers catch them around file reading and number conversion.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// A text that is not a number, date or time of the expected form.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// A file or stream that cannot be opened, read or written.
class EFileError : public Exception
{
public:
    using Exception::Exception;
};
