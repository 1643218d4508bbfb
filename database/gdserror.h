#pragma once
#include <string>

// The one error type of the layout database and the GDS-II side: thrown by value,
// caught by reference where the work started, message logged as "Error:%s\n".
class CGDSError {
public:
    CGDSError(std::string message, std::string caption = "GDSError", int code = 0)
        : m_message(std::move(message)), m_caption(std::move(caption)), m_code(code) {}
    CGDSError(const CGDSError&) = default;
    CGDSError& operator=(const CGDSError&) = default;
    virtual ~CGDSError() = default;

    const std::string& GetMessage() const { return m_message; }
    const std::string& GetCaption() const { return m_caption; }
    int GetCode() const { return m_code; }

private:
    std::string m_message;
    std::string m_caption;
    int m_code;
};
