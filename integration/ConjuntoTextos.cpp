/*
 * Fingerprints texts with 128-bit XXH3 and appends them to a list. The open-addressing table over
 * that list is built only when contains is called, so inserts stay plain appends.
 */
#include "ConjuntoTextos.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>

namespace integracao {

ConjuntoTextos::Impressao ConjuntoTextos::impressao(QStringView texto) {
    // Hashes the UTF-16 bytes, two per character.
    const XXH128_hash_t h = XXH3_128bits(texto.data(), static_cast<size_t>(texto.size()) * sizeof(QChar));
    Impressao i{h.low64, h.high64};
    if (i.vazia()) i.baixa = 1;  // all zero marks a free slot
    return i;
}

size_t ConjuntoTextos::posicao(const Impressao& i) const {
    const size_t mascara = tabela_.size() - 1;
    for (size_t p = i.baixa & mascara;; p = (p + 1) & mascara)
        if (tabela_[p].vazia() || tabela_[p] == i) return p;
}

void ConjuntoTextos::indexa() const {
    if (indexados_ == itens_.size()) return;
    // Sized for twice the entries it may hold: with 10 new items and none indexed, max(16, 20)
    // gives 32.
    const size_t capacidade = std::bit_ceil(std::max<size_t>(16, (naTabela_ + itens_.size() - indexados_) * 2));
    if (capacidade > tabela_.size()) {
        std::vector<Impressao> antiga(capacidade);
        antiga.swap(tabela_);
        for (const Impressao& i : antiga)
            if (!i.vazia()) tabela_[posicao(i)] = i;
    }
    for (; indexados_ < itens_.size(); ++indexados_) {
        Impressao& lugar = tabela_[posicao(itens_[indexados_])];
        // A repeated fingerprint keeps its one slot and is not counted again.
        if (lugar.vazia()) {
            lugar = itens_[indexados_];
            ++naTabela_;
        }
    }
}

bool ConjuntoTextos::contains(const Impressao& i) const {
    if (itens_.empty()) return false;
    indexa();
    return !tabela_[posicao(i)].vazia();
}

}  // namespace integracao
