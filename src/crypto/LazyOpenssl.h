// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libcrypto and libssl, opened at their first use (core/LazyLibrary.h). Include this instead of the
// <openssl/...> headers, only in .cpp files. OpenSSL's own macros (SSL_CTX_set_min_proto_version,
// SSL_set_tlsext_host_name, OPENSSL_free and such) expand to the functions below and so reach them too.
#include "core/LazyLibrary.h"

#include <openssl/blowfish.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

// Each macro has the name of the OpenSSL function it replaces, so calls written against OpenSSL's
// API compile into PRAVON_LAZY with the library object and that name. The defines must follow the
// includes: a header read after them would have its declarations rewritten as well. A function
// called from a .cpp file but not listed here keeps its plain name and does not go through
// PRAVON_LAZY.
#define BF_ecb_encrypt PRAVON_LAZY(LazyCrypto, BF_ecb_encrypt)
#define BF_set_key PRAVON_LAZY(LazyCrypto, BF_set_key)
#define BIO_free PRAVON_LAZY(LazyCrypto, BIO_free)
#define BIO_new_mem_buf PRAVON_LAZY(LazyCrypto, BIO_new_mem_buf)
// The constant-time comparison that VerifyCheck uses for the stored check value.
#define CRYPTO_memcmp PRAVON_LAZY(LazyCrypto, CRYPTO_memcmp)
#define ERR_clear_error PRAVON_LAZY(LazyCrypto, ERR_clear_error)
#define ERR_error_string_n PRAVON_LAZY(LazyCrypto, ERR_error_string_n)
#define ERR_get_error PRAVON_LAZY(LazyCrypto, ERR_get_error)
#define EVP_CIPHER_CTX_ctrl PRAVON_LAZY(LazyCrypto, EVP_CIPHER_CTX_ctrl)
#define EVP_CIPHER_CTX_free PRAVON_LAZY(LazyCrypto, EVP_CIPHER_CTX_free)
#define EVP_CIPHER_CTX_new PRAVON_LAZY(LazyCrypto, EVP_CIPHER_CTX_new)
#define EVP_CIPHER_CTX_set_padding PRAVON_LAZY(LazyCrypto, EVP_CIPHER_CTX_set_padding)
#define EVP_CipherFinal_ex PRAVON_LAZY(LazyCrypto, EVP_CipherFinal_ex)
#define EVP_CipherInit_ex PRAVON_LAZY(LazyCrypto, EVP_CipherInit_ex)
#define EVP_CipherUpdate PRAVON_LAZY(LazyCrypto, EVP_CipherUpdate)
#define EVP_DecryptFinal_ex PRAVON_LAZY(LazyCrypto, EVP_DecryptFinal_ex)
#define EVP_DecryptInit_ex PRAVON_LAZY(LazyCrypto, EVP_DecryptInit_ex)
#define EVP_DecryptUpdate PRAVON_LAZY(LazyCrypto, EVP_DecryptUpdate)
// The digest calls, together with EVP_MD_CTX_new, EVP_MD_CTX_free and EVP_sha512, are what
// DeriveKey and DeriveMask use; each goes through LazyCrypto.
#define EVP_DigestFinal_ex PRAVON_LAZY(LazyCrypto, EVP_DigestFinal_ex)
#define EVP_DigestInit_ex PRAVON_LAZY(LazyCrypto, EVP_DigestInit_ex)
#define EVP_DigestUpdate PRAVON_LAZY(LazyCrypto, EVP_DigestUpdate)
#define EVP_DigestVerify PRAVON_LAZY(LazyCrypto, EVP_DigestVerify)
#define EVP_DigestVerifyInit PRAVON_LAZY(LazyCrypto, EVP_DigestVerifyInit)
#define EVP_EncryptFinal_ex PRAVON_LAZY(LazyCrypto, EVP_EncryptFinal_ex)
#define EVP_EncryptInit_ex PRAVON_LAZY(LazyCrypto, EVP_EncryptInit_ex)
#define EVP_EncryptUpdate PRAVON_LAZY(LazyCrypto, EVP_EncryptUpdate)
#define EVP_MD_CTX_free PRAVON_LAZY(LazyCrypto, EVP_MD_CTX_free)
#define EVP_MD_CTX_new PRAVON_LAZY(LazyCrypto, EVP_MD_CTX_new)
#define EVP_PKEY_free PRAVON_LAZY(LazyCrypto, EVP_PKEY_free)
#define EVP_PKEY_get_id PRAVON_LAZY(LazyCrypto, EVP_PKEY_get_id)
#define EVP_aes_256_cbc PRAVON_LAZY(LazyCrypto, EVP_aes_256_cbc)
#define EVP_aes_256_gcm PRAVON_LAZY(LazyCrypto, EVP_aes_256_gcm)
#define EVP_sha1 PRAVON_LAZY(LazyCrypto, EVP_sha1)
#define EVP_sha512 PRAVON_LAZY(LazyCrypto, EVP_sha512)
#define HMAC PRAVON_LAZY(LazyCrypto, HMAC)
// The wipe behind BurnString and the digest clearing in the key derivation; the caller owns the
// memory, which is overwritten in place.
#define OPENSSL_cleanse PRAVON_LAZY(LazyCrypto, OPENSSL_cleanse)
#define PEM_read_bio_PUBKEY PRAVON_LAZY(LazyCrypto, PEM_read_bio_PUBKEY)
#define PKCS5_PBKDF2_HMAC_SHA1 PRAVON_LAZY(LazyCrypto, PKCS5_PBKDF2_HMAC_SHA1)
#define RAND_bytes PRAVON_LAZY(LazyCrypto, RAND_bytes)
#define SHA1 PRAVON_LAZY(LazyCrypto, SHA1)
#define X509_verify_cert_error_string PRAVON_LAZY(LazyCrypto, X509_verify_cert_error_string)

// Functions of libssl go through LazySsl, those above through LazyCrypto. Each group is kept in
// alphabetical order, and a new line belongs to the group of the library that exports the
// function.
#define SSL_CIPHER_get_name PRAVON_LAZY(LazySsl, SSL_CIPHER_get_name)
// SSL_CTX_ctrl and SSL_ctrl further down are where OpenSSL's control macros end up, so these lines
// carry those macros as well as any direct calls.
#define SSL_CTX_ctrl PRAVON_LAZY(LazySsl, SSL_CTX_ctrl)
#define SSL_CTX_free PRAVON_LAZY(LazySsl, SSL_CTX_free)
#define SSL_CTX_load_verify_locations PRAVON_LAZY(LazySsl, SSL_CTX_load_verify_locations)
#define SSL_CTX_new PRAVON_LAZY(LazySsl, SSL_CTX_new)
#define SSL_CTX_set_default_verify_paths PRAVON_LAZY(LazySsl, SSL_CTX_set_default_verify_paths)
#define SSL_CTX_set_info_callback PRAVON_LAZY(LazySsl, SSL_CTX_set_info_callback)
#define SSL_CTX_set_verify PRAVON_LAZY(LazySsl, SSL_CTX_set_verify)
#define SSL_alert_desc_string_long PRAVON_LAZY(LazySsl, SSL_alert_desc_string_long)
#define SSL_alert_type_string_long PRAVON_LAZY(LazySsl, SSL_alert_type_string_long)
#define SSL_connect PRAVON_LAZY(LazySsl, SSL_connect)
#define SSL_ctrl PRAVON_LAZY(LazySsl, SSL_ctrl)
#define SSL_free PRAVON_LAZY(LazySsl, SSL_free)
#define SSL_get_current_cipher PRAVON_LAZY(LazySsl, SSL_get_current_cipher)
#define SSL_get_error PRAVON_LAZY(LazySsl, SSL_get_error)
#define SSL_get_ex_data PRAVON_LAZY(LazySsl, SSL_get_ex_data)
#define SSL_get_verify_result PRAVON_LAZY(LazySsl, SSL_get_verify_result)
#define SSL_get_version PRAVON_LAZY(LazySsl, SSL_get_version)
#define SSL_new PRAVON_LAZY(LazySsl, SSL_new)
#define SSL_read_ex PRAVON_LAZY(LazySsl, SSL_read_ex)
#define SSL_set1_host PRAVON_LAZY(LazySsl, SSL_set1_host)
#define SSL_set_ex_data PRAVON_LAZY(LazySsl, SSL_set_ex_data)
#define SSL_set_fd PRAVON_LAZY(LazySsl, SSL_set_fd)
#define SSL_write_ex PRAVON_LAZY(LazySsl, SSL_write_ex)
// The client method that SSL_CTX_new takes for an outgoing TLS connection.
#define TLS_client_method PRAVON_LAZY(LazySsl, TLS_client_method)
