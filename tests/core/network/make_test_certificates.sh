#!/bin/sh
# Makes throw-away TLS material for the certificate tests in folder $1: a test CA and, signed by it,
# a good certificate for 127.0.0.1, an expired one and one for another host; plus a self-signed
# one. Keys are made fresh on every run and never kept in the tree.
set -eu
dir="$1"
cd "$dir"
mkdir -p ca/new
: > ca/index.txt
echo 1000 > ca/serial
cat > ca.cnf <<'CNF'
[ca]
default_ca = test_ca
[test_ca]
dir = ca
database = ca/index.txt
serial = ca/serial
new_certs_dir = ca/new
certificate = ca.pem
private_key = ca.key
default_md = sha256
policy = any
copy_extensions = copy
unique_subject = no
[any]
commonName = supplied
[v3_ca]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
CNF

openssl req -x509 -newkey rsa:2048 -nodes -subj "/CN=Merovane Test CA" -days 2 \
  -keyout ca.key -out ca.pem -config ca.cnf -extensions v3_ca 2>/dev/null

# name, subject alternative name, start, end
issue() {
  openssl req -newkey rsa:2048 -nodes -subj "/CN=$2" -addext "subjectAltName=$3" \
    -keyout "$1.key" -out "$1.csr" 2>/dev/null
  openssl ca -batch -config ca.cnf -in "$1.csr" -out "$1.pem" -notext -startdate "$4" -enddate "$5" 2>/dev/null
}
now_minus_day=$(date -u -d '-1 day' +%Y%m%d%H%M%SZ)
in_two_days=$(date -u -d '+2 days' +%Y%m%d%H%M%SZ)
issue good 127.0.0.1 "IP:127.0.0.1" "$now_minus_day" "$in_two_days"
issue expired 127.0.0.1 "IP:127.0.0.1" 20200101000000Z 20200102000000Z
issue wrong-host api.example.com "DNS:api.example.com" "$now_minus_day" "$in_two_days"

openssl req -x509 -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" -days 2 \
  -keyout self-signed.key -out self-signed.pem 2>/dev/null
