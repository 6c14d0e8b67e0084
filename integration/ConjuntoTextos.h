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
#include <unordered_map>
#include <vector>

namespace integracao {

class ConjuntoTextos {
public:
    void reserve(size_t n) { itens_.reserve(n); }
    void insert(QStringView texto) { insert(impressao(texto)); }
    bool contains(QStringView texto) const { return contains(impressao(texto)); }
    bool isEmpty() const { return itens_.empty(); }

    struct Impressao {
        uint64_t baixa = 0, alta = 0;
        bool vazia() const { return baixa == 0 && alta == 0; }
        bool operator==(const Impressao&) const = default;
    };
    static Impressao impressao(QStringView texto);
    void insert(const Impressao& i) { itens_.push_back(i); }
    bool contains(const Impressao& i) const;

private:
    size_t posicao(const Impressao& i) const;  // its slot, or the free slot where it would go
    void indexa() const;                       // brings the table up to every item added

    std::vector<Impressao> itens_;  // in the order added, repeats included
    // Open addressing, a power of two long, at most half full; all zero is free.
    mutable std::vector<Impressao> tabela_;
    mutable size_t indexados_ = 0;  // items of itens_ already in the table
    mutable size_t naTabela_ = 0;
};

struct ImpressaoEspalha {
    size_t operator()(const ConjuntoTextos::Impressao& i) const { return static_cast<size_t>(i.baixa); }
};

// How many of each text, kept by the same fingerprint: a copy step counts
// the rows it read and the rows it committed, row for row.
class ContagemTextos {
public:
    using Impressao = ConjuntoTextos::Impressao;
    void soma(const Impressao& i, int n = 1) {
        if ((mapa_[i] += n) == 0) mapa_.erase(i);
    }
    int valor(const Impressao& i) const {
        const auto it = mapa_.find(i);
        return it == mapa_.end() ? 0 : it->second;
    }
    bool isEmpty() const { return mapa_.empty(); }
    void clear() { mapa_.clear(); }

private:
    std::unordered_map<Impressao, int, ImpressaoEspalha> mapa_;
};

}  // namespace integracao
