#!/usr/bin/env bash
# Signing: a throwaway self-signed code-signing certificate, made here with a
# password on its key, signs a build in a folder of its own (the library comes
# from build-windows/allegro); the exe, the uninstaller and the installer must
# carry valid SHA-256 signatures by it, and the build's output must show
# neither the key nor its password. The unsigned build beside it stays
# unsigned, and the signed folder built again without the certificate gives
# its very bytes: unsigned builds are the same from any folder.
#   prueba_firma.sh BUILD_WINDOWS
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
sin_firma=$(cd "$1" && pwd)
temp=$(mktemp -d "${TMPDIR:-/tmp}/gravane-firma.XXXXXX")
trap 'rm -rf "$temp"' EXIT
fallos=0
fallar() {
    echo "prueba_firma: FAILED: $*" >&2
    fallos=$((fallos + 1))
}

# The password goes to openssl and osslsigncode through a file only.
head -c 18 /dev/urandom | base64 >"$temp/contrasena"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "/CN=Gravane throwaway signing test" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
    -keyout "$temp/clave.pem" -passout "file:$temp/contrasena" -out "$temp/certificado.pem" 2>/dev/null
grep -q "ENCRYPTED PRIVATE KEY" "$temp/clave.pem" || fallar "the test key has no password"

obra=$temp/obra
# The names carry the version that the unsigned build wrote.
version=$(cat "$sin_firma/version.txt")
GRAVANE_CERTIFICADO=$temp/certificado.pem GRAVANE_CLAVE=$temp/clave.pem \
    GRAVANE_CLAVE_CONTRASENA=$temp/contrasena \
    bash "$raiz/tools/run.sh" windows "$obra" >"$temp/salida.log" 2>&1 || {
    tail -30 "$temp/salida.log" >&2
    fallar "the signed build failed"
    exit 1
}

# Every line of the key and the password itself, looked for in what the build said.
while IFS= read -r linea; do
    case $linea in -----*) continue ;; esac
    if grep -qF -- "$linea" "$temp/salida.log"; then
        fallar "the build's output shows the key"
        break
    fi
done <"$temp/clave.pem"
grep -qF -- "$(cat "$temp/contrasena")" "$temp/salida.log" && fallar "the build's output shows the password"

for archivo in gravane.exe uninstall-signed.exe gravane-$version-win64-setup.exe; do
    if [ ! -f "$obra/$archivo" ]; then
        fallar "$archivo was not made"
        continue
    fi
    if osslsigncode verify -CAfile "$temp/certificado.pem" -in "$obra/$archivo" >"$temp/verifica.log" 2>&1 &&
        grep -q "Signature verification: ok" "$temp/verifica.log" &&
        grep -qi "Message digest algorithm *: SHA256" "$temp/verifica.log" &&
        grep -q "Gravane throwaway signing test" "$temp/verifica.log"; then
        echo "prueba_firma: $archivo: signed, SHA-256, signature valid"
    else
        cat "$temp/verifica.log" >&2
        fallar "$archivo: no valid SHA-256 signature by the test certificate"
    fi
done
# The zip holds the signed exe.
python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' \
    "$obra/gravane-$version-win64.zip" "gravane-$version-win64/gravane.exe" | cmp -s - "$obra/gravane.exe" ||
    fallar "the zip does not hold the signed exe"

# Without a certificate nothing is signed.
for archivo in gravane.exe gravane-$version-win64-setup.exe; do
    if osslsigncode extract-signature -in "$sin_firma/$archivo" -out "$temp/firma.der" >/dev/null 2>&1; then
        fallar "the unsigned build's $archivo carries a signature"
    fi
    rm -f "$temp/firma.der"
done
[ ! -e "$sin_firma/uninstall-signed.exe" ] || fallar "the unsigned build left a signed uninstaller"

# The same folder, no longer signing: links and packs again, unsigned.
bash "$raiz/tools/run.sh" windows "$obra" >"$temp/salida.log" 2>&1 || {
    tail -30 "$temp/salida.log" >&2
    fallar "the build without a certificate failed"
}
for archivo in gravane.exe gravane-$version-win64.zip gravane-$version-win64-setup.exe; do
    cmp -s "$obra/$archivo" "$sin_firma/$archivo" ||
        fallar "$archivo differs from the one built in $sin_firma"
done
[ ! -e "$obra/uninstall-signed.exe" ] || fallar "the signed uninstaller stayed after signing stopped"

if [ "$fallos" -gt 0 ]; then
    exit 1
fi
echo "prueba_firma: passed"
