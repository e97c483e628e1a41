/*
 * Sends one request at a time over a socket that stays open between calls and parses just enough
 * of each answer to get the status and the body. request() builds the head, connect() opens the
 * socket when none is open, sendAll() writes the whole message, and read() takes the answer from
 * buffer_, which fill() tops up from the socket. Bytes past one answer stay in buffer_ for the
 * next. A failed send or read closes the socket, and request() tries once more on a new
 * connection.
 */
#pragma once
// A plain blocking HTTP/1.1 client over one keep-alive connection to a loopback port, for
// tests and benchmarks that need many requests at once from many threads (each thread its
// own connection). It reconnects when the server closed the connection.

#include <QByteArray>
#include <QList>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ru4::test {

class HttpConnection {
public:
    struct Response {
        int status = 0;  // 0: no answer
        QByteArray body;
    };

    explicit HttpConnection(int port) : port_(port) {}
    ~HttpConnection() { close(); }
    HttpConnection(const HttpConnection &) = delete;
    HttpConnection &operator=(const HttpConnection &) = delete;

    Response post(const QByteArray &path, const QByteArray &body) { return request("POST", path, body); }
    Response get(const QByteArray &path) { return request("GET", path, {}); }

    // Extra header lines ("Name: value\r\n" each) go with every request.
    QByteArray extraHeaders;

    Response request(const char *method, const QByteArray &path, const QByteArray &body) {
        // At most two attempts: the first may use a socket the server has closed since the last
        // call.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // A connection that cannot be opened returns status 0.
            if (fd_ < 0 && !connect())
                return {};
            QByteArray head = QByteArray(method) + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            if (qstrcmp(method, "POST") == 0)
                head += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
            head += extraHeaders + "\r\n";
            head += body;
            Response r;
            if (sendAll(head) && read(r))
                return r;
            close();  // a connection the server had closed: once more on a fresh one
        }
        return {};
    }

private:
    bool connect() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close();
            return false;
        }
        // TCP_NODELAY sends each small request at once instead of holding it back to merge with
        // later writes.
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Drops bytes left from the old connection so they are not read as part of the next
        // answer.
        buffer_.clear();
        return true;
    }
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    bool sendAll(const QByteArray &data) {
        qsizetype sent = 0;
        while (sent < data.size()) {
            // MSG_NOSIGNAL makes a write to a closed socket return an error instead of raising
            // SIGPIPE, so request() can retry.
            const ssize_t n = ::send(fd_, data.constData() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }
    bool fill() {
        char chunk[65536];
        // Takes up to 64 KiB per call; a peer that closed (0) and an error both give false.
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer_.append(chunk, n);
        return true;
    }
    bool read(Response &r) {
        qsizetype end;
        // Collects bytes up to the blank line after the header; a connection that ends first fails
        // the read.
        while ((end = buffer_.indexOf("\r\n\r\n")) < 0)
            if (!fill())
                return false;
        const QByteArray head = buffer_.left(end);
        buffer_.remove(0, end + 4);
        const QList<QByteArray> lines = head.split('\n');
        // "HTTP/1.1 200 OK" splits on spaces, and its second word gives 200; a malformed line
        // gives 0.
        const QList<QByteArray> status = lines.value(0).split(' ');
        r.status = status.value(1).toInt();
        qsizetype length = -1;
        bool closing = false;
        for (const QByteArray &line : lines) {
            // Trimming drops the \r left by splitting on \n, and lowering lets header names match
            // in any case.
            const QByteArray lower = line.trimmed().toLower();
            if (lower.startsWith("content-length:"))
                length = lower.mid(15).trimmed().toLongLong();
            if (lower.startsWith("connection:") && lower.contains("close"))
                closing = true;
        }
        if (length < 0) {  // until the server closes
            while (fill()) {
            }
            r.body = buffer_;
            buffer_.clear();
            close();
            // A body read until close still counts as an answer when a status was parsed.
            return r.status > 0;
        }
        // Waits for the whole body; bytes past length remain in buffer_ for the next response.
        while (buffer_.size() < length)
            if (!fill())
                return false;
        r.body = buffer_.left(length);
        buffer_.remove(0, length);
        // The server said it closes, so the next request opens a new connection.
        if (closing)
            close();
        return true;
    }

    int port_;
    int fd_ = -1;
    QByteArray buffer_;
};

}  // namespace ru4::test
