// A TLS server on 127.0.0.1 with a self-signed certificate made at start: it
// answers 200 "secret" to a client that accepts the certificate, and counts
// the requests it could read.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

class TlsLoopback {
public:
    TlsLoopback()
    {
        m_key = EVP_RSA_gen(2048);
        m_cert = X509_new();
        X509_set_version(m_cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(m_cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(m_cert), 3600);
        X509_set_pubkey(m_cert, m_key);
        X509_NAME* name = X509_get_subject_name(m_cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(m_cert, name);
        X509_sign(m_cert, m_key, EVP_sha256());
        m_ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_ctx, m_cert);
        SSL_CTX_use_PrivateKey(m_ctx, m_key);

        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        listen(m_listen, 8);
        m_thread = std::thread([this] { Serve(); });
    }
    ~TlsLoopback()
    {
        shutdown(m_listen, SHUT_RDWR);
        close(m_listen);
        m_thread.join();
        SSL_CTX_free(m_ctx);
        X509_free(m_cert);
        EVP_PKEY_free(m_key);
    }
    TlsLoopback(const TlsLoopback&) = delete;
    TlsLoopback& operator=(const TlsLoopback&) = delete;

    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(m_port) + path; }
    int Served() const { return m_served.load(); }

private:
    void Serve()
    {
        for (;;) {
            const int client = accept(m_listen, nullptr, nullptr);
            if (client < 0) return;
            SSL* ssl = SSL_new(m_ctx);
            SSL_set_fd(ssl, client);
            if (SSL_accept(ssl) == 1) {
                char block[2048];
                if (SSL_read(ssl, block, sizeof block) > 0) {
                    ++m_served;
                    const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecret";
                    SSL_write(ssl, answer, int(sizeof answer - 1));
                }
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            close(client);
        }
    }

    EVP_PKEY* m_key = nullptr;
    X509* m_cert = nullptr;
    SSL_CTX* m_ctx = nullptr;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<int> m_served{0};
    std::thread m_thread;
};
