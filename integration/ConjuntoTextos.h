// A set of texts that keeps only a 128-bit fingerprint of each: a copy step
// remembers every staging delete it ran, hundreds of thousands of statements,
// and holding the texts took more memory than the rows being copied. Two
// different texts share a fingerprint with a chance of about n²/2^129.
//
// Adding is an append; the lookup table is built only when something is
// looked up, which a copy step does only on its rare paths.
#pragma once

#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace integracao {

class ConjuntoTextos {
public:
    void reserve(size_t n) { itens_.reserve(n); }
    void insert(QStringView texto) { itens_.push_back(impressao(texto)); }
    bool contains(QStringView texto) const;
    bool isEmpty() const { return itens_.empty(); }

private:
    struct Impressao {
        uint64_t baixa = 0, alta = 0;
        bool vazia() const { return baixa == 0 && alta == 0; }
        bool operator==(const Impressao&) const = default;
    };
    static Impressao impressao(QStringView texto);
    size_t posicao(const Impressao& i) const;  // its slot, or the free slot where it would go
    void indexa() const;                       // brings the table up to every item added

    std::vector<Impressao> itens_;  // in the order added, repeats included
    // Open addressing, a power of two long, at most half full; all zero is free.
    mutable std::vector<Impressao> tabela_;
    mutable size_t indexados_ = 0;  // items of itens_ already in the table
    mutable size_t naTabela_ = 0;
};

}  // namespace integracao
