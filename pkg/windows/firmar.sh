#!/bin/sh
# Signs a Windows program in place with Authenticode (SHA-256), for the build:
#   firmar.sh FILE [COPY]     COPY: where to leave a copy of the signed file
# The certificate and its key are PEM files named by GRAVANE_CERTIFICADO and
# GRAVANE_CLAVE; GRAVANE_CLAVE_CONTRASENA may name a file holding the key's
# password; the signature is time-stamped only when GRAVANE_SELLO_TIEMPO names
# an RFC 3161 time-stamp server. Neither the key nor its password is printed.
set -eu
archivo=$1
copia=${2:-}
: "${GRAVANE_CERTIFICADO:?names no certificate}" "${GRAVANE_CLAVE:?names no key}"
set -- sign -h sha256 -n "Orvel's Gravane Remake" -certs "$GRAVANE_CERTIFICADO" -key "$GRAVANE_CLAVE"
if [ -n "${GRAVANE_CLAVE_CONTRASENA:-}" ]; then
    set -- "$@" -readpass "$GRAVANE_CLAVE_CONTRASENA"
fi
if [ -n "${GRAVANE_SELLO_TIEMPO:-}" ]; then
    set -- "$@" -ts "$GRAVANE_SELLO_TIEMPO"
fi
firmado="$archivo.firmado"
rm -f "$firmado"
# osslsigncode says only whether it succeeded.
if ! osslsigncode "$@" -in "$archivo" -out "$firmado" >/dev/null; then
    rm -f "$firmado"
    echo "firmar.sh: could not sign $archivo" >&2
    exit 1
fi
mv -f "$firmado" "$archivo"
[ -z "$copia" ] || cp "$archivo" "$copia"
echo "Signed $(basename "$archivo")"
